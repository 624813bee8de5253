// The settings check with each of its messages, the strict reading of the boxes, and the note
// table of the Music Notes panel.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/numeric.h"
#include "generator/settings.h"
#include "generator_fixture.h"

namespace kelvora::generator {
namespace {

using testing::GeneratorTest;

// One row of the parameterized check: the settings to test and the single prompt text expected, or
// nullptr when the settings must be accepted without any prompt.
struct CheckCase {
  const char* name;
  Settings settings;
  const char* message;  // nullptr: accepted
};

// Starts from the default Settings and applies one edit, so each case names only the boxes that
// differ from the start values, which the "StartValues" case shows are accepted.
Settings with(const std::function<void(Settings&)>& change) {
  Settings s;
  change(s);
  return s;
}

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

class GeneratorSettingsCheck : public GeneratorTest,
                               public ::testing::WithParamInterface<CheckCase> {};

// When several checks fail, only one message is shown. The cases below pin which message wins: a
// length failure beats a left frequency failure, a length failure beats a rate failure, a rate
// failure beats a right Freq2 failure, and an invalid entry beats any range failure.
TEST_P(GeneratorSettingsCheck, ShowsTheMessageOfTheLastFailingCheck) {
  const CheckCase& c = GetParam();
  // A rate and length are set before the call so that a refusal can be shown to leave them
  // untouched; 22050 and 7 differ from anything the cases ask for.
  state.doc.sampleRate = 22050;
  state.doc.lengthSeconds = 7;
  const bool accepted = readAndCheckSettings(state, services, c.settings, fields);
  if (c.message == nullptr) {
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(prompts.messages().empty());
  } else {
    EXPECT_FALSE(accepted);
    // Exactly one prompt is shown, even for cases where several boxes are out of range.
    ASSERT_EQ(prompts.messages(), std::vector<std::string>{c.message});
    // Every refusal is a plain message with only an Ok button.
    EXPECT_EQ(prompts.shown()[0].buttons, platform::Buttons::Ok);
    // A refusal leaves the document's rate and length describing the samples it holds.
    EXPECT_EQ(state.doc.sampleRate, 22050);
    EXPECT_EQ(state.doc.lengthSeconds, 7.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Messages, GeneratorSettingsCheck,
    ::testing::Values(
        CheckCase{"StartValues", Settings{}, nullptr},
        CheckCase{"FreqJustBelow", with([](Settings& s) { s.freqDisplay[0] = "9.99"; }),
                  kLeftFrequencyRange},
        CheckCase{"FreqAtBounds", with([](Settings& s) {
                    // Both ends of the frequency range, 10 and 30000, are inclusive.
                    s.freqDisplay[0] = "10";
                    s.freqDisplay[1] = "30000";
                  }),
                  nullptr},
        CheckCase{"RightFreqAbove", with([](Settings& s) { s.freqDisplay[1] = "30000.01"; }),
                  kRightFrequencyRange},
        CheckCase{"Freq2RoundsUpIntoRange", with([](Settings& s) { s.freqDisplay[2] = "9.6"; }),
                  nullptr},
        CheckCase{"Freq2RoundsDownOutOfRange", with([](Settings& s) { s.freqDisplay[2] = "9.4"; }),
                  kLeftFrequency2Range},
        CheckCase{"Freq2TieRoundsToEvenInRange",
                  with([](Settings& s) { s.freqDisplay[3] = "30000.5"; }), nullptr},
        CheckCase{"Freq2TieRoundsToEvenOutOfRange",
                  with([](Settings& s) { s.freqDisplay[3] = "30001.5"; }), kRightFrequency2Range},
        CheckCase{"OnlyTheLastMessage", with([](Settings& s) {
                    // Both the left frequency (5) and the length (0.5) are out of range, yet only
                    // the length message is expected.
                    s.freqDisplay[0] = "5";
                    s.duration = "0.5";
                  }),
                  kLengthRange},
        CheckCase{"LengthAbove", with([](Settings& s) { s.duration = "600.1"; }), kLengthRange},
        CheckCase{"LengthAtBounds", with([](Settings& s) { s.duration = "600"; }), nullptr},
        CheckCase{"RateBelow", with([](Settings& s) { s.sampRate = "999"; }), kSampleRateRange},
        CheckCase{"RateAbove", with([](Settings& s) { s.sampRate = "192001"; }), kSampleRateRange},
        CheckCase{"RateZero", with([](Settings& s) { s.sampRate = "0"; }), kSampleRateRange},
        CheckCase{"RateNotWhole", with([](Settings& s) { s.sampRate = "44100.5"; }),
                  kSampleRateRange},
        CheckCase{"RateAtBounds", with([](Settings& s) { s.sampRate = "192000"; }), nullptr},
        CheckCase{"RateBeforeLength", with([](Settings& s) {
                    // Rate 5 and length 700 both fail; the length message wins, so length is
                    // checked after the rate.
                    s.sampRate = "5";
                    s.duration = "700";
                  }),
                  kLengthRange},
        CheckCase{"RateAfterFreq2", with([](Settings& s) {
                    // Right Freq2 5 and rate 5 both fail; the rate message wins, so the rate is
                    // checked after Freq2.
                    s.freqDisplay[3] = "5";
                    s.sampRate = "5";
                  }),
                  kSampleRateRange},
        CheckCase{"LettersInFreq", with([](Settings& s) { s.freqDisplay[0] = "abc"; }),
                  kInvalidEntry},
        CheckCase{"TrailingLetters", with([](Settings& s) { s.freqDisplay[1] = "1000Hz"; }),
                  kInvalidEntry},
        CheckCase{"EmptyFreq2", with([](Settings& s) { s.freqDisplay[2] = ""; }), kInvalidEntry},
        CheckCase{"Freq2BeyondSixteenBits", with([](Settings& s) { s.freqDisplay[3] = "40000"; }),
                  kInvalidEntry},
        CheckCase{"LettersInRate", with([](Settings& s) { s.sampRate = "fast"; }), kInvalidEntry},
        CheckCase{"RateBeyondThirtyTwoBits", with([](Settings& s) { s.sampRate = "5e9"; }),
                  kInvalidEntry},
        CheckCase{"LengthBeyondFloat", with([](Settings& s) { s.duration = "1e39"; }),
                  kInvalidEntry},
        CheckCase{"InvalidEntryBeforeRanges", with([](Settings& s) {
                    // The left frequency 5 is out of range, but the unreadable length turns the
                    // whole check into the invalid-entry message.
                    s.freqDisplay[0] = "5";
                    s.duration = "x";
                  }),
                  kInvalidEntry},
        CheckCase{"BlanksAndExponent", with([](Settings& s) {
                    // Leading and trailing blanks are allowed, and so is exponent notation: " 1e3
                    // " reads as 1000 and "4.8e4" as 48000, both in range.
                    s.freqDisplay[0] = " 1e3 ";
                    s.sampRate = "4.8e4";
                  }),
                  nullptr}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// Frequencies are kept as floats exactly as typed. Freq2 values become whole numbers rounded half
// to even: 9.6 becomes 10 and 250.5 becomes 250. An accepted check also writes the rate and the
// length into the document.
TEST_F(GeneratorTest, SettingsReadIntoTheFieldsAndTheDocument) {
  Settings s;
  s.freqDisplay = {"439.99", "27.5", "9.6", "250.5"};
  s.sampRate = "48000";
  s.duration = "2.5";
  ASSERT_TRUE(readAndCheckSettings(state, services, s, fields));
  EXPECT_EQ(fields.frequency[kLeft], 439.99f);
  EXPECT_EQ(fields.frequency[kRight], 27.5f);
  EXPECT_EQ(fields.frequency2[kLeft], 10);
  EXPECT_EQ(fields.frequency2[kRight], 250);  // half to even
  EXPECT_EQ(state.doc.sampleRate, 48000);
  EXPECT_EQ(state.doc.lengthSeconds, 2.5f);
  EXPECT_EQ(state.doc.lengthTicks, 2.5f);
}

// Reading stops at the first box that cannot be read. The two frequencies before "nope" are
// already stored, while the left Freq2 keeps its earlier value of 0.
TEST_F(GeneratorTest, SettingsReadBeforeAnInvalidEntryStayAssigned) {
  Settings s;
  s.freqDisplay = {"123", "456", "nope", "1000"};
  EXPECT_FALSE(readAndCheckSettings(state, services, s, fields));
  EXPECT_EQ(fields.frequency[kLeft], 123.0f);
  EXPECT_EQ(fields.frequency[kRight], 456.0f);
  EXPECT_EQ(fields.frequency2[kLeft], 0);
}

// A row of the note table: its index, the expected name, and its frequency in Hz to two decimals.
struct NoteRow {
  int index;
  const char* name;
  double hz;
};

void PrintTo(const NoteRow& row, std::ostream* os) {
  *os << row.name;
}

class GeneratorNoteTable : public ::testing::TestWithParam<NoteRow> {};

// The float returned by noteFrequency must equal the two-decimal value rounded to float. Its box
// text must match formatNumber of that value, so 220 shows with no decimals.
TEST_P(GeneratorNoteTable, EqualTemperamentOnA440ToTwoDecimals) {
  const NoteRow& row = GetParam();
  EXPECT_EQ(noteName(row.index), row.name);
  EXPECT_EQ(noteFrequency(row.index), static_cast<float>(row.hz));
  EXPECT_EQ(frequencyText(noteFrequency(row.index)), formatNumber(row.hz));
}

// Twelve indices make an octave: A3 is at 45, A4 (440 Hz) at 57, and A5 at 69, each A doubling the
// one before.
INSTANTIATE_TEST_SUITE_P(Rows, GeneratorNoteTable,
                         ::testing::Values(NoteRow{0, "C0", 16.35}, NoteRow{1, "C#0", 17.32},
                                           NoteRow{9, "A0", 27.5}, NoteRow{38, "D3", 146.83},
                                           NoteRow{45, "A3", 220}, NoteRow{48, "C4", 261.63},
                                           NoteRow{57, "A4", 440}, NoteRow{69, "A5", 880},
                                           NoteRow{70, "A#5", 932.33},
                                           NoteRow{107, "B8", 7902.13}));

// The tolerance 0.0007 allows for rounding to hundredths at the low end. At C0 (16.35 Hz), a
// hundredth changes the ratio by about 0.01 / 16.35, roughly 0.0006.
TEST(GeneratorNoteTable, EveryNoteIsASemitoneAboveTheOneBefore) {
  const double semitone = std::pow(2.0, 1.0 / 12);
  for (int k = 1; k < kNoteCount; ++k) {
    const double ratio = static_cast<double>(noteFrequency(k)) / noteFrequency(k - 1);
    EXPECT_NEAR(ratio, semitone, 0.0007) << noteName(k);  // two decimals at 16 Hz
    // Rounded to two decimals: a hundredth times a whole number, within float resolution.
    const double cents = static_cast<double>(noteFrequency(k)) * 100;
    EXPECT_NEAR(cents, std::round(cents), 0.05) << noteName(k);
  }
  // The table ends at B8, matching the last row of the parameterized table above.
  EXPECT_EQ(noteName(kNoteCount - 1), "B8");
}

// setFrequencyFromNote reads fields.selectedNote, stores that note's frequency for the given side,
// and returns the text for that side's frequency box.
TEST(GeneratorNoteTable, SetFreqFillsTheFieldAndTheBoxText) {
  Fields fields;
  fields.selectedNote = 45;  // A3
  EXPECT_EQ(setFrequencyFromNote(fields, kRight), "220");
  EXPECT_EQ(fields.frequency[kRight], 220.0f);
  fields.selectedNote = 1;
  EXPECT_EQ(setFrequencyFromNote(fields, kLeft), "17.32");
  EXPECT_EQ(fields.frequency[kLeft], 17.32f);
}

struct TextCase {
  float value;
  const char* text;
};

// Each text is the shortest one that reads back as the same float: 220.0f gives "220" rather than
// "220.00". Parsing the text with parseFloat must return the identical value.
TEST(GeneratorFrequencyText, ShortestTextOfTheFloat) {
  for (const TextCase& c :
       {TextCase{439.99f, "439.99"}, TextCase{27.5f, "27.5"}, TextCase{220.0f, "220"},
        TextCase{30000.0f, "30000"}, TextCase{16.35f, "16.35"}, TextCase{0.1f, "0.1"}}) {
    EXPECT_EQ(frequencyText(c.value), c.text);
    float back = 0;
    ASSERT_TRUE(parseFloat(frequencyText(c.value), back));
    EXPECT_EQ(back, c.value);
  }
}

}  // namespace
}  // namespace kelvora::generator
