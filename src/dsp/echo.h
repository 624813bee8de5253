#pragma once
// Echo of the whole 16-bit stereo document: the store grows by two delays and one forward pass
// in place feeds every echo back into the next, weaker by the same gain. A backwards echo runs
// the same pass between two reversals. The panel's knobs and boxes set the amount and distance
// through the functions below.

#include <cstdint>
#include <string_view>

#include "core/app_state.h"
#include "platform/services.h"

namespace kelvora::dsp {

inline constexpr const char* kWrongFormatQuestion =
    "Must be 16 bit stereo for echo effect. Would you like to convert it now?";
inline constexpr const char* kWrongFormatTitle = "Wrong Format";
inline constexpr const char* kEchoUndoLabel = "Undo Echo Effect";

// The knobs. A knob's place is its top in twips within its track; dragging takes a place only
// strictly between kKnobHighest and kKnobLowest. The value of a top t is 100 - t / 15 percent
// (amplitude) or 500 - t / 3 feet (distance), so the values run 0..99 and 0..495.
enum class EchoKnob { Amplitude, Distance };
inline constexpr int kKnobHighest = 15;
inline constexpr int kKnobLowest = 1500;
inline constexpr int kKnobStartTop = 1560;  // below the dragging range, as at start
inline constexpr int kEchoAmpMax = 99;
inline constexpr int kEchoDistMax = 495;

// Whether a drag may place the knob at `top`.
bool knobTopAccepted(double top);
// The value a knob at `top` stands for (what the value box shows while dragging).
double knobValue(EchoKnob knob, double top);
// The top that shows `value`.
int knobTopFor(EchoKnob knob, int value);
// A value rounded and limited to the knob's range.
int limitEchoValue(EchoKnob knob, double value);
// The mouse leaves the knob at `top`: its rounded value is stored.
void releaseKnob(EchoSettings& echo, EchoKnob knob, double top);
// Enter in a value box: round(value of the text), limited to the knob's range, is stored; the
// result is the top that the knob moves to.
int enterEchoValue(EchoSettings& echo, EchoKnob knob, std::string_view text);

// The delay in words for a distance in feet: distance * rate / 700 rounded, made even.
std::int64_t echoDelayWords(int echoDist, std::int32_t sampleRate);

enum class EchoResult {
  Done,
  Busy,          // the wait panel was up: another long command is running
  Cancelled,     // "Wrong Format" answered with Cancel
  NotConverted,  // still not 16-bit stereo after the conversion
  OutOfMemory,   // the store could not grow for the echo, which was skipped and said so
};

// Apply (ApplyEcho).
EchoResult applyEcho(AppState& state, platform::Services& services);

}  // namespace kelvora::dsp
