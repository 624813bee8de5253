#pragma once
// Create: replaces the document with a 16-bit stereo waveform synthesised from the generator
// settings, one function per channel (SINE with CW, AM, FM or PSK, SQUARE, TRIANGLE, NOISE,
// SILENCE), each constant or swept from Freq to Freq2.
//
// Constant CW, SQUARE and PSK evaluate sin(π × F × i / R) at word index i, so their words are
// exactly the classic ones. Sweeps and modulations accumulate the phase frame by frame instead,
// so the instantaneous frequency is the current F: a sweep ends at Freq2, and AM and FM run
// without a restart each second.

#include <cstdint>

#include "core/app_state.h"
#include "generator/settings.h"
#include "platform/random.h"
#include "platform/services.h"

namespace kelvora::generator {

enum class CreateResult {
  Created,      // the new document is in the store
  Cancelled,    // Cancel at the save-changes prompt; nothing changed
  Refused,      // the settings check refused; its message was shown, the samples are unchanged
  OutOfMemory,  // the store could not be dimensioned; the document is left erased
};

// Documents with more data bytes than this play their words from kOverflowStart on through a
// second sound buffer (over the overflow store that Play makes as a view of the store).
inline constexpr std::int64_t kLargeDataBytes = 50'000'000;
inline constexpr std::int64_t kOverflowStart = 25'000'000;

inline constexpr const char* kNoMemory = "There is not enough memory to create the waveform.";

// Create, as released on CreateWaveform. Runs the save-changes prompt (Cancel ends it), reads and
// checks `settings`, then writes the document: format 16-bit stereo, `sampleRate`,
// `lengthSeconds` (truncated by the length display), `lastWord` and `dataBytes` (bytes),
// `audioBytes` (the whole frames written), the store, `largeFile` (the overflow store is left
// empty: Play makes it), the names, `modified`; empties the copy buffer; sets the view and the
// labels. The wait panel is shown for the duration. NOISE draws from `random`. The caller redraws
// the scope.
CreateResult create(AppState& state, platform::Services& services, const Settings& settings,
                    Fields& fields, platform::Random& random);

}  // namespace kelvora::generator
