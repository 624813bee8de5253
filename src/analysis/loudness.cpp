/*
 * Measures EBU R128 integrated loudness and true peak by streaming the samples as interleaved
 * floats, in blocks of up to 65536 frames, into a libebur128 meter. `between` is called after each
 * block. Global loudness and the highest true peak over all channels are read at the end. The
 * meter lives in a unique_ptr with Destroy, so it is released on every return or throw.
 */
#include "analysis/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace kelvora::analysis {

namespace {

struct Destroy {
  // ebur128_destroy takes the address of the pointer.
  void operator()(ebur128_state* st) const { ebur128_destroy(&st); }
};

}  // namespace

Loudness loudness(const Samples& samples, const std::function<void()>& between) {
  Loudness out;
  // No frames or no channels gives an empty result without making a meter.
  if (samples.frames <= 0 || samples.channels <= 0) return out;
  std::unique_ptr<ebur128_state, Destroy> meter(
      ebur128_init(static_cast<unsigned>(samples.channels),
                   static_cast<unsigned long>(std::lround(samples.sampleRate)),
                   EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
  if (!meter) throw std::bad_alloc();
  constexpr std::int64_t kBlock = 65536;
  std::vector<float> block(static_cast<std::size_t>(kBlock * samples.channels));
  for (std::int64_t first = 0; first < samples.frames; first += kBlock) {
    const std::int64_t n = std::min(kBlock, samples.frames - first);
    samples.readInterleaved(first, static_cast<std::size_t>(n), block.data());
    if (ebur128_add_frames_float(meter.get(), block.data(), static_cast<std::size_t>(n)) !=
        EBUR128_SUCCESS)
      throw std::bad_alloc();
    if (between) between();
  }
  double lufs = 0;
  // A non-finite result, such as for silence, leaves integratedLufs empty.
  if (ebur128_loudness_global(meter.get(), &lufs) == EBUR128_SUCCESS && std::isfinite(lufs))
    out.integratedLufs = lufs;
  double peak = 0;
  for (int ch = 0; ch < samples.channels; ++ch) {
    double p = 0;
    if (ebur128_true_peak(meter.get(), static_cast<unsigned>(ch), &p) == EBUR128_SUCCESS)
      peak = std::max(peak, p);
  }
  // True peak is a linear amplitude: 1.0 gives 0 dBTP and 0.5 gives about -6.02 dBTP.
  if (peak > 0) out.truePeakDbtp = 20 * std::log10(peak);
  return out;
}

}  // namespace kelvora::analysis
