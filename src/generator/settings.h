#pragma once
// The function generator's settings as the window shows them, the generator's own fields, the
// check Create runs on the settings, and the note table of the Music Notes panel.

#include <array>
#include <cstdint>
#include <string>

#include "core/app_state.h"
#include "platform/services.h"

namespace kelvora::generator {

inline constexpr int kLeft = 0;
inline constexpr int kRight = 1;

// The texts of the generator's controls, read by the window just before Create. Defaults are the
// window's start texts.
struct Settings {
  std::array<std::string, 4> freqDisplay{"1000", "1000", "1000", "1000"};  // FreqDisplay(0..3)
  std::array<std::string, 2> functionBox{"SINE", "SINE"};                  // FunctionBox(0..1)
  std::array<std::string, 3> formatBox{"CONT", "CONT", "CW"};  // FormatBox(0..1), (2) modulation
  std::string sampRate = "44100";                              // SampRate
  std::string duration = "10";                                 // Duration
  std::array<std::string, 2> amplitude{"50", "50"};            // HSlider11(0..1) myvalue
  std::string depth = "50";  // HSlider11(3) myvalue, "Deviation/% Mod"
};

// What the generator keeps between Creates: the main window's generator fields.
struct Fields {
  std::array<float, 2> frequency{};          // "Freq (HZ)" as last read (or set from a note)
  std::array<std::int16_t, 2> frequency2{};  // "Freq2 (HZ)" as last read for the range check
  // The amplitudes of the last Create: a slider value that does not convert keeps them.
  std::array<std::int16_t, 2> amplitude{};
  bool generatorLock = false;  // LockVol ticked
  int selectedNote = 0;        // index into the note table, "C0" at start
};

inline constexpr const char* kInvalidEntry = "Invalid entry!";
inline constexpr const char* kLeftFrequencyRange = "Left Frequency is out of range";
inline constexpr const char* kRightFrequencyRange = "Right Frequency is out of range";
inline constexpr const char* kLeftFrequency2Range = "Left Frequency2 is out of range";
inline constexpr const char* kRightFrequency2Range = "Right Frequency2 is out of range";
inline constexpr const char* kSampleRateRange = "Sample Rate is out of range";
inline constexpr const char* kLengthRange = "Length is out of range";

// Read and check the settings, the first step of Create. Reads the frequencies into `fields`
// (those read before an unconvertible text stay assigned) and, only when every check passes,
// `sampleRate`, `lengthSeconds` and `lengthTicks` into the document, so refused settings never
// relabel the samples it holds. A text that is not a number, or does not fit its field, shows
// "Invalid entry!"; otherwise the message of the last failing range check is shown. True when
// accepted.
bool readAndCheckSettings(AppState& state, platform::Services& services, const Settings& settings,
                          Fields& fields);

// Strict conversions of a control's text: blanks around one decimal number, nothing else.
bool parseFloat(const std::string& text, float& out);
bool parseInt16(const std::string& text, std::int16_t& out);  // rounded half to even

// The note table: 108 equal-tempered notes from C0 to B8 on A4 = 440 Hz.
inline constexpr int kNoteCount = 108;
std::string noteName(int k);  // "C0", "C#0", ... "B8"
float noteFrequency(int k);   // 440 × 2^((k − 57) / 12) to two decimals, as a 32-bit float
// The text a frequency box shows for a frequency: the shortest decimal that reads back as the
// same 32-bit float ("439.99", "27.5", "220").
std::string frequencyText(float frequency);

// Set Left Freq. / Set Right Freq.: the channel's frequency becomes the selected note's; returns
// the text for FreqDisplay(side).
std::string setFrequencyFromNote(Fields& fields, int side);

}  // namespace kelvora::generator
