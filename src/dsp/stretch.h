#pragma once
// Time stretch: a 16-bit WAV document resampled to more or fewer frames at the same rate, so it
// plays slower or faster, pitch and duration together. The amount comes from the stretch panel,
// which the command shows and waits on while the rest of the window stays usable.

#include <optional>
#include <string>

#include "core/app_state.h"
#include "platform/services.h"

namespace kelvora::dsp {

inline constexpr const char* kOnlyWavStretched = "Only wav files can be stretched";
inline constexpr const char* kOnly16BitStretched = "Only 16 bit waveforms can be stretched";

// What the command needs of the panel `StretchBox`. Its Apply sets `stretchValue` from the
// slider, Cancel and "X" set 0 (the two functions below); each button then hides the panel.
class StretchWindow {
 public:
  virtual ~StretchWindow() = default;
  virtual void show() = 0;
  virtual bool isOpen() const = 0;
  float stretchValue = 0;
};

// Apply on the panel: the slider's `myvalue` read as a 32-bit float.
void pressStretchApply(StretchWindow& window, const std::string& sliderText);
// Cancel and "X".
void pressStretchCancel(StretchWindow& window);

// The step of a panel value after the limits (-30..200, and -20 below for documents longer than
// 150 seconds): value / 51 + 1.
float stretchStep(float value, float lengthSeconds);

enum class StretchResult {
  Stretched,
  Unchanged,    // a value of 0 (or Cancel): the lengths and the view are still refreshed
  NotWav,       // "Only wav files can be stretched"; nothing else happened
  Not16Bit,     // "Only 16 bit waveforms can be stretched"; the lengths and view refreshed
  OutOfMemory,  // the store could not grow: "Out of memory" was shown
};

// The Extract button: checks the document, stops playback, shows the panel and waits until it
// is hidden, then stretches by its value. The caller redraws the scope.
StretchResult stretchCommand(AppState& state, platform::Services& services, StretchWindow& window);

// The same with the panel's value given (kelvora-cli).
StretchResult stretchBy(AppState& state, platform::Services& services, float value);

}  // namespace kelvora::dsp
