/*
 * Checks the number helpers used for rounding, reading and checking typed text, and classing file
 * names by extension. It also checks that the inline rounding used in loops agrees with the
 * library form. Each helper is tested against a table of input texts or values and the result each
 * should give.
 */
#include "core/numeric.h"

#include <gtest/gtest.h>

namespace kelvora {
namespace {

// Ties go to the even neighbour, so 0.5 and 2.5 round down and 1.5 rounds up; anything past the
// tie rounds away.
TEST(Numeric, RoundingIsHalfToEven) {
  EXPECT_EQ(roundToInt64(0.5), 0);
  EXPECT_EQ(roundToInt64(1.5), 2);
  EXPECT_EQ(roundToInt64(2.5), 2);
  EXPECT_EQ(roundToInt64(-2.5), -2);
  EXPECT_EQ(roundToInt64(2.500001), 3);
  // 2.125 is exact in binary, so it is a true tie and goes to the even 2.12.
  EXPECT_DOUBLE_EQ(roundDecimals(2.125, 2), 2.12);
  EXPECT_DOUBLE_EQ(roundDecimals(10.0, 2), 10.0);
}

// The inline form used in per-sample loops agrees with the library's, ties and signs included.
TEST(Numeric, InlineRoundingAgreesWithTheLibrary) {
  // Includes the largest double below 0.5, which must round to 0, and values near 2^51 where
  // halves are still exact.
  for (const double x :
       {0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 32767.5, -32767.5, 0.49999999999999994, 1e-300, -0.0,
        123456.75, -98765.25, 2251799813685247.5, -2251799813685246.5})
    EXPECT_EQ(roundHalfEvenInline(x), roundHalfEven(x)) << x;
}

TEST(Numeric, ValueOfTextReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  };
  // Reading stops at the first character that cannot extend the number, so "7e" gives 7; text with
  // no number gives 0, and an overflowing exponent also gives 0.
  for (const Case c : {Case{"1000", 1000}, Case{"  12.5kHz", 12.5}, Case{"-3", -3},
                       Case{"+.5", 0.5}, Case{"1e3", 1000}, Case{"7e", 7}, Case{"abc", 0},
                       Case{"", 0}, Case{"-", 0}, Case{".", 0}, Case{"1e999", 0}}) {
    EXPECT_DOUBLE_EQ(valueOfText(c.text), c.value) << c.text;
  }
}

// A text that must be a number: one decimal number with blanks around it, finite; nothing else.
TEST(Numeric, NumberOfTextTakesOnlyAFiniteDecimalNumber) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // Unlike valueOfText, any trailing text, an unfinished exponent, repeated signs, hex, nan or
  // infinity makes the whole text no number.
  for (const Case c :
       {Case{" -4.5 ", -4.5}, Case{"+3", 3},   Case{".5", 0.5},       Case{"-.5", -0.5},
        Case{"1e3", 1000},    Case{"2.", 2},   Case{"\t7\t", 7},      Case{"", {}},
        Case{" ", {}},        Case{"abc", {}}, Case{"12x", {}},       Case{"1e", {}},
        Case{"+-3", {}},      Case{"--3", {}}, Case{"++3", {}},       Case{"nan", {}},
        Case{"-nan", {}},     Case{"inf", {}}, Case{"-infinity", {}}, Case{"1e999", {}},
        Case{"0x10", {}},     Case{".", {}},   Case{"1 2", {}}}) {
    EXPECT_EQ(numberOfText(c.text), c.value) << '"' << c.text << '"';
  }
}

// The check of a setting with a documented range, on its text: the reason names the text as typed.
TEST(Numeric, NumberWithinChecksTheRangeBeforeAnyConversion) {
  struct Case {
    const char* text;
    double low, high;
    bool whole;
    std::optional<double> value;
    const char* why;
  };
  // The range is checked on the parsed value before any whole-number conversion, so "3e9" is
  // reported as out of range rather than overflowing. Out-of-range texts appear unquoted in the
  // reason; texts that are not numbers appear quoted.
  const Case cases[] = {
      {"200", -30, 200, false, 200, ""},
      {"-30", -30, 200, false, -30, ""},
      {"201", -30, 200, false, {}, "201 is outside -30 to 200"},
      {"-31", -30, 200, false, {}, "-31 is outside -30 to 200"},
      {"1e308", -30, 200, false, {}, "1e308 is outside -30 to 200"},
      {"3e9", 1, 1000, true, {}, "3e9 is outside 1 to 1000"},
      {"nan", 0, 100, false, {}, "\"nan\" is not a number"},
      {"inf", 0, 100, false, {}, "\"inf\" is not a number"},
      {"", 0, 100, false, {}, "\"\" is not a number"},
      {"44100.5", 1000, 192000, true, {}, "44100.5 is not a whole number"},
      {"44100", 1000, 192000, true, 44100, ""},
      {"0.05", 0.05, 36000, false, 0.05, ""},
  };
  for (const Case& c : cases) {
    std::string why;
    // The reason stays empty when the value is accepted.
    EXPECT_EQ(numberWithin(c.text, c.low, c.high, why, c.whole), c.value) << c.text;
    EXPECT_EQ(why, c.why) << c.text;
  }
}

TEST(Numeric, FormatNumberIsPlainDecimal) {
  EXPECT_EQ(formatNumber(10), "10");
  EXPECT_EQ(formatNumber(0.6), "0.6");
  EXPECT_EQ(formatNumber(-2.55), "-2.55");
  // Negative zero is written without its sign.
  EXPECT_EQ(formatNumber(-0.0), "0");
  EXPECT_EQ(formatNumber(44100), "44100");
  EXPECT_EQ(formatNumber(12345678), "12345678");
}

TEST(Numeric, FileKindIsTheExtensionAfterTheLastDotInAnyCase) {
  struct Case {
    const char* path;
    const char* kind;
  };
  // The extension is lower-cased and aiff, aifc and wave fold to aif and wav. Only the last path
  // component counts, and a trailing dot gives an empty kind.
  const Case cases[] = {
      {"/Music/Song.WAV", "wav"},
      {"a.aif", "aif"},
      {"a.aiff", "aif"},
      {"/x/Take.AIFC", "aif"},
      {"a.AiFf", "aif"},
      {"b.wave", "wav"},
      {"track01.cda", "cda"},
      {"song.mp3", "mp3"},
      {"x.flac", "flac"},
      {"list.tar.plf", "plf"},
      {"x", ""},
      {"/a.wav/readme", ""},
      {"noextension.", ""},
      {"/a.b/Song.Wav", "wav"},
      {"mywav", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fileKindOf(c.path), c.kind) << c.path;
}

// The store holds WAV and AIF; the media layer plays MP3, WMA and CD tracks; anything else
// neither.
TEST(Numeric, SampleAndMediaKinds) {
  struct Case {
    const char* kind;
    bool sample, media;
  };
  // These take an already folded kind: "WAV" and "aiff" are neither kind.
  const Case cases[] = {
      {"wav", true, false},   {"aif", true, false},   {"mp3", false, true},  {"wma", false, true},
      {"cda", false, true},   {"", false, false},     {"plf", false, false}, {"WAV", false, false},
      {"aiff", false, false}, {"flac", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isSampleKind(c.kind), c.sample) << c.kind;
    EXPECT_EQ(isMediaKind(c.kind), c.media) << c.kind;
  }
}

}  // namespace
}  // namespace kelvora
