/*
 * Turns the generator's control texts into numbers and checks them before Create. Every text goes
 * through the same strict number reader, then through a float or 16-bit conversion. The range
 * checks then run over everything that was read, and only when all pass are the rate and length
 * written into the document. The note table's names and frequencies, and the text a frequency box
 * shows, are built here as well.
 */
#include "generator/settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/numeric.h"

namespace kelvora::generator {

namespace {

// Sample rates the generator accepts: below 1000 Hz a tone is unusable, and above 192000 Hz the
// store for the longest document would grow without a sensible bound.
constexpr double kMinRate = 1000;
constexpr double kMaxRate = 192000;

// One decimal number with optional sign, point and exponent, blanks around it; nothing else.
bool parseNumber(const std::string& text, double& out) {
  const auto value = numberOfText(text);
  if (value) out = *value;
  return value.has_value();
}

constexpr const char* kNoteNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                        "F#", "G",  "G#", "A",  "A#", "B"};

}  // namespace

bool parseFloat(const std::string& text, float& out) {
  double v = 0;
  if (!parseNumber(text, v)) return false;
  const float f = static_cast<float>(v);  // ties to even, as every conversion here
  // A value too large for a float converts to a non-finite float and is refused as an invalid
  // entry rather than held to the largest float.
  if (!std::isfinite(f)) return false;
  out = f;
  return true;
}

bool parseInt16(const std::string& text, std::int16_t& out) {
  double v = 0;
  if (!parseNumber(text, v)) return false;
  // Rounding comes before the range test: "32767.5" rounds to 32768 (even) and is refused, while
  // "-32768.5" rounds to -32768 and fits.
  const double r = roundHalfEven(v);
  if (r < std::numeric_limits<std::int16_t>::min() || r > std::numeric_limits<std::int16_t>::max())
    return false;
  out = static_cast<std::int16_t>(r);
  return true;
}

bool readAndCheckSettings(AppState& state, platform::Services& services, const Settings& settings,
                          Fields& fields) {
  // Shows the message with an OK button and yields false, so every check below can return it
  // directly.
  auto refuse = [&](const char* message) {
    services.prompts.message(message, platform::Buttons::Ok);
    return false;
  };

  // The fields are assigned one at a time in this order, so a failure stops the reading and leaves
  // the earlier fields holding their new values.
  if (!parseFloat(settings.freqDisplay[0], fields.frequency[kLeft])) return refuse(kInvalidEntry);
  if (!parseFloat(settings.freqDisplay[1], fields.frequency[kRight])) return refuse(kInvalidEntry);
  if (!parseInt16(settings.freqDisplay[2], fields.frequency2[kLeft])) return refuse(kInvalidEntry);
  if (!parseInt16(settings.freqDisplay[3], fields.frequency2[kRight])) return refuse(kInvalidEntry);
  // A rate whose rounding leaves 32 bits, such as "1e20", counts as an invalid entry and not as
  // out of range.
  double rate = 0;
  if (!parseNumber(settings.sampRate, rate) || roundHalfEven(rate) < INT32_MIN ||
      roundHalfEven(rate) > INT32_MAX)
    return refuse(kInvalidEntry);
  float length = 0;
  if (!parseFloat(settings.duration, length)) return refuse(kInvalidEntry);

  auto inRange = [](double v) { return v >= 10 && v <= 30000; };
  const char* message = "";
  // Each failing check overwrites the message: a left frequency of 5 together with a length of 0
  // shows only the length message.
  if (!inRange(fields.frequency[kLeft])) message = kLeftFrequencyRange;
  if (!inRange(fields.frequency[kRight])) message = kRightFrequencyRange;
  if (!inRange(fields.frequency2[kLeft])) message = kLeftFrequency2Range;
  if (!inRange(fields.frequency2[kRight])) message = kRightFrequency2Range;
  // A non-whole rate such as 44100.5 fails this range check, even though it was read without
  // error.
  if (rate != std::floor(rate) || rate < kMinRate || rate > kMaxRate) message = kSampleRateRange;
  if (!(length >= 1 && length <= 600)) message = kLengthRange;
  if (*message != '\0') return refuse(message);

  // The rate is whole and within 1000 to 192000 here, so the cast is exact.
  state.doc.sampleRate = static_cast<std::int32_t>(rate);
  state.doc.lengthSeconds = length;
  state.doc.lengthTicks = length;
  return true;
}

std::string noteName(int k) {
  // k % 12 picks the name and k / 12 the octave: k = 57 gives "A4".
  return std::string(kNoteNames[k % 12]) + std::to_string(k / 12);
}

float noteFrequency(int k) {
  // k = 0 gives 440 × 2^(−57/12) ≈ 16.3516, which is stored as 16.35; k = 57 gives exactly 440.
  const auto exact = static_cast<float>(440.0 * std::pow(2.0, (k - 57) / 12.0));
  return static_cast<float>(roundDecimals(exact, 2));
}

std::string frequencyText(float frequency) {
  char buf[32];
  // Called with no format or precision, to_chars writes the shortest text that reads back as the
  // same float, and 32 characters hold any float.
  const auto end = std::to_chars(buf, buf + sizeof buf, frequency).ptr;
  return std::string(buf, end);
}

std::string setFrequencyFromNote(Fields& fields, int side) {
  fields.frequency[side] = noteFrequency(fields.selectedNote);
  return frequencyText(fields.frequency[side]);
}

}  // namespace kelvora::generator
