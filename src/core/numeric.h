#pragma once
// Numeric rules shared by every command: rounding is to nearest with ties to even, 32-bit float
// steps are held in float, and numbers typed by the user are read by their leading number.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvora {

// Round to nearest, ties to even (the rule of every float-to-integer conversion).
double roundHalfEven(double x);
std::int64_t roundToInt64(double x);

// The same rounding for a value well inside +-2^51, inline, for per-sample loops: adding and
// taking away 1.5 x 2^52 leaves no fraction bits, so the addition itself rounds, under the one
// rounding mode the program uses. The library's nearbyint is a call per sample, and a loop with
// a call does not vectorise.
inline double roundHalfEvenInline(double x) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 x 2^52
  return (x + kShift) - kShift;
}

// Marks a per-sample loop to be compiled twice, for AVX2 and for any x86-64, with the processor
// choosing at load time. Function multi-versioning exists for x86-64 only; elsewhere the plain
// loop serves. Under ThreadSanitizer the choice would be made by a resolver that runs while the
// program is loaded, before the sanitizer's runtime is ready, and the program dies there: those
// builds keep the plain loop.
#if defined(__SANITIZE_THREAD__)
#define KELVORA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KELVORA_THREAD_SANITIZER 1
#endif
#endif
#if defined(__x86_64__) && !defined(KELVORA_THREAD_SANITIZER)
#define KELVORA_AVX2_CLONE __attribute__((target_clones("avx2", "default")))
#else
#define KELVORA_AVX2_CLONE
#endif

// Round to `decimals` places, ties to even on the scaled value.
double roundDecimals(double x, int decimals);

// The value of a text: its leading decimal number (optional sign, digits, point, exponent),
// after leading blanks; 0 when the text does not start with one.
double valueOfText(std::string_view text);

// The value of a text that must be a number: blanks around one decimal number (an optional
// sign, digits with a point, an exponent) and nothing else. Empty for anything else, and for a
// number that is not finite: "", "abc", "12x", "nan", "inf", "1e999".
std::optional<double> numberOfText(std::string_view text);

// A number given for a setting with a documented range, checked on its text before it is
// converted to anything: the value when the text is a number (numberOfText) within low..high,
// and a whole one when `whole` is set; else empty, with `why` saying what is wrong ("\"nan\" is
// not a number", "201 is outside -30 to 200").
std::optional<double> numberWithin(std::string_view text, double low, double high, std::string& why,
                                   bool whole = false);

// Plain decimal text of a number: no leading space, no trailing zeros, no exponent for the
// magnitudes a user sees ("10", "0.6", "-2.55").
std::string formatNumber(double x);

// One space, then `text`: the place of a sign or a margin in labels. (" " + text says the same, but
// GCC 12 at -O3 takes that for an overlapping copy and warns, -Wrestrict.)
std::string leadingSpace(std::string_view text);

// ASCII lower case (file kinds and extensions are compared this way).
std::string toLower(std::string_view s);
// The file kind: the file name's extension after its last dot, lower-cased, with the long names
// of the two sample kinds shortened ("aiff" and "aifc" are "aif", "wave" is "wav"); empty when
// the name has no dot.
std::string fileKindOf(std::string_view path);
// The kinds the sample store holds ("wav", "aif"), and the kinds the media layer plays instead
// ("mp3", "wma", "cda"). A kind is one of fileKindOf's.
bool isSampleKind(std::string_view kind);
bool isMediaKind(std::string_view kind);

}  // namespace kelvora
