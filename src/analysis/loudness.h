#pragma once
// EBU R128 (ITU-R BS.1770) integrated loudness and true peak, with libebur128.

#include <functional>
#include <optional>

#include "analysis/samples.h"

namespace kelvora::analysis {

struct Loudness {
  std::optional<double> integratedLufs;  // none for less than one 400 ms block, or silence
  std::optional<double> truePeakDbtp;    // none for silence
};

// Throws std::bad_alloc when the meter cannot be made. `between` is called after each block.
Loudness loudness(const Samples& samples, const std::function<void()>& between = {});

}  // namespace kelvora::analysis
