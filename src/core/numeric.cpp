/*
 * Reads, checks, rounds and prints the numbers that pass between the user and the commands, and
 * sorts file names by extension. Text is read two ways: valueOfText takes whatever number a text
 * starts with, while numberOfText accepts only a text that is wholly one finite number.
 * numberWithin adds range and whole-number checks on top of numberOfText and quotes the bounds
 * through formatNumber. The rounding helpers all go through nearbyint.
 */
#include "core/numeric.h"

#include <cctype>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kelvora {

double roundHalfEven(double x) {
  // nearbyint honours the current rounding mode, which this program never changes from
  // round-to-nearest-even; say so explicitly rather than rely on it silently.
  return std::nearbyint(x);
}

// Ties go to the even neighbour before the cast: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
std::int64_t roundToInt64(double x) {
  return static_cast<std::int64_t>(roundHalfEven(x));
}

// Example: 0.125 at 2 places scales to 12.5, rounds to 12, and gives 0.12.
double roundDecimals(double x, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return roundHalfEven(x * scale) / scale;
}

double valueOfText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t digitsStart = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  std::size_t mantissaDigits = i - digitsStart;
  if (i < text.size() && text[i] == '.') {
    ++i;
    const std::size_t frac = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    mantissaDigits += i - frac;
  }
  // No digit before or after the point: "", "-", "." and "abc" all give 0.
  if (mantissaDigits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t expDigits = j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    // The exponent counts only with a digit after it, so "5e+" and "5e" read as 5.
    if (j > expDigits) i = j;
  }
  const std::string number(text.substr(start, i - start));
  const double v = std::strtod(number.c_str(), nullptr);
  // An overflowing text such as "1e999" makes strtod return infinity, which is read as 0.
  return std::isfinite(v) ? v : 0.0;
}

std::optional<double> numberOfText(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // from_chars takes no '+' and reads "inf" and "nan": after one sign, a digit or a point must
  // follow, so that only a plain decimal number passes.
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  const std::string_view magnitude =
      !plus && !text.empty() && text.front() == '-' ? text.substr(1) : text;
  // After a '+' the rest must start with a digit or a point, so "+-5" and "+inf" fail, while "-.5"
  // passes.
  if (magnitude.empty() ||
      !(std::isdigit(static_cast<unsigned char>(magnitude.front())) || magnitude.front() == '.'))
    return std::nullopt;
  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // The number must use the whole text: "3.5.1" stops at the second point and is rejected.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<double> numberWithin(std::string_view text, double low, double high, std::string& why,
                                   bool whole) {
  const auto value = numberOfText(text);
  if (!value) {
    // Built from the text: GCC 12 at -O3 takes a literal joined to a string for an overlapping
    // copy.
    why = std::string(text);
    why.insert(why.begin(), '"');
    why.append("\" is not a number");
    return std::nullopt;
  }
  if (!(*value >= low && *value <= high)) {
    why = std::string(text) + " is outside " + formatNumber(low) + " to " + formatNumber(high);
    return std::nullopt;
  }
  // The whole check is on the value, so "2.0" and "1e2" pass while "2.5" fails.
  if (whole && *value != std::floor(*value)) {
    why = std::string(text) + " is not a whole number";
    return std::nullopt;
  }
  return value;
}

std::string formatNumber(double x) {
  if (x == 0.0) return "0";  // also turns -0 into "0"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.7g", x);  // a 32-bit float carries about 7 digits
  std::string s(buf);
  // %.7g switches to an exponent for very large or small magnitudes; fixed notation is used then
  // with its trailing zeros cut, so 12345678 prints "12345678" and 0.00001 prints "0.00001".
  if (s.find('e') != std::string::npos) {
    std::snprintf(buf, sizeof buf, "%.6f", x);
    s = buf;
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
  }
  return s;
}

std::string leadingSpace(std::string_view text) {
  return std::string(" ").append(text);
}

std::string toLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string fileKindOf(std::string_view path) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name; a
  // dot in a folder, as in "dir.v2/file", gives no kind.
  const std::string_view name = path.substr(path.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string extension = toLower(name.substr(dot + 1));
  // Case is folded first, so "Song.AIFF" gives "aif".
  if (extension == "aiff" || extension == "aifc") return "aif";
  if (extension == "wave") return "wav";
  return extension;
}

bool isSampleKind(std::string_view kind) {
  return kind == "wav" || kind == "aif";
}

bool isMediaKind(std::string_view kind) {
  return kind == "mp3" || kind == "wma" || kind == "cda";
}

}  // namespace kelvora
