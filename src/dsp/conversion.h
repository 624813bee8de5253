#pragma once
// Format conversion of the whole document: channel swap, sample rate, stereo/mono, reverse,
// invert and bit depth, run by the conversion panel's Apply for the one ticked option.
//
// Each conversion covers exactly the audio (the extent `audioBytes`), so none loses audio
// whatever the unit of `lastWord`; `lastWord` keeps its formula where that holds all of the
// audio and grows where it does not. Words past the audio stay zero.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/app_state.h"
#include "platform/services.h"

namespace kelvora::dsp {

inline constexpr const char* kCannotConvert8Bit = "Cannot convert an 8 bit waveform";
inline constexpr const char* kInvalidSettings = "Invalid settings";
inline constexpr std::int32_t kMinRate = 1000;
inline constexpr std::int32_t kMaxRate = 192000;

// A click on an option box: the other five clear, whatever the clicked box's new state.
void clickOption(ConversionPanel& panel, Conversion option, bool ticked);

// The panel opens: the "Present Rate:" label shows the document's rate.
void openConversionPanel(AppState& state);

// A rate text as a whole number of Hz within kMinRate..kMaxRate; nothing for any other text.
std::optional<std::int32_t> parseRate(std::string_view text);

enum class ConversionResult {
  Done,
  Refused,      // a message was shown (the rate text, or a rate conversion of 8-bit audio)
  OutOfMemory,  // the store could not grow: the conversion stopped part way and said so
};

// Apply (ConvApply): the frame of a document command around convertDocument. A rate text that is
// not a valid rate is refused with "Invalid settings" before anything is touched.
ConversionResult applyConversion(AppState& state, platform::Services& services);

// Apply's work inside a frame that is already up (the echo runs it within its own): the ticked
// conversion, then the channel label, `modified` and the view's start.
ConversionResult convertDocument(AppState& state, platform::Services& services);

}  // namespace kelvora::dsp
