#pragma once
// Inline approximations of the library's sine and exponential for per-sample loops, each within
// a stated bound of what std::sin and std::exp return, and the tests that tell when such a value
// is close enough to decide a rounded result (a word, a float, a double) exactly as the
// library's own value would. A loop takes the approximation where the test passes and calls the
// library where it does not, so its results stay those of the library, bit for bit, while the
// library is called only for the rare values that lie next to a rounding boundary.
//
// The approximations have no calls, branches or tables, so loops over them vectorise.

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/numeric.h"

namespace kelvora::approx {

// |sine(x) - std::sin(x)| stays below this for |x| up to kSineRange (the library's own error of
// under one unit in the last place included); the tests measure it.
inline constexpr double kSineError = 2e-15;
inline constexpr double kSineRange = 4e8;

// sin(x) for |x| <= kSineRange: x less the nearest multiple of π (π in three parts, the first
// two of 26 bits so that their multiples are exact), then the Taylor series to x^21, which on
// |r| <= π/2 leaves out less than 2e-18.
inline double sine(double x) {
  constexpr double kInvPi = 0.3183098861837907;
  constexpr double kPi1 = 3.1415926814079285;      // 26 bits
  constexpr double kPi2 = -2.781813535079891e-08;  // the next 26 bits
  constexpr double kPi3 = 1.2246467991473532e-16;  // the rest
  constexpr double kShift = 6755399441055744.0;    // 1.5 x 2^52
  const double shifted = x * kInvPi + kShift;      // the nearest n, in the low bits
  const double n = shifted - kShift;
  const double r = ((x - n * kPi1) - n * kPi2) - n * kPi3;
  const double z = r * r;
  double p = 1.9572941063391263e-20;  // 1/21!, then down the odd factorials with signs
  p = p * z - 8.22063524662433e-18;
  p = p * z + 2.8114572543455206e-15;
  p = p * z - 7.647163731819816e-13;
  p = p * z + 1.6059043836821613e-10;
  p = p * z - 2.505210838544172e-08;
  p = p * z + 2.7557319223985893e-06;
  p = p * z - 1.984126984126984e-04;
  p = p * z + 8.333333333333333e-03;
  p = p * z - 1.6666666666666666e-01;
  const double s = r + r * (z * p);
  // sin(r + nπ) = (-1)^n sin(r): n's lowest bit is the shifted value's.
  const auto odd = std::bit_cast<std::uint64_t>(shifted) << 63;
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(s) ^ odd);
}

// x as r + n ln 2 with |r| <= 0.35, for |x| <= 700: n the nearest whole number to x / ln 2, held
// in the low bits of `shifted`, and ln 2 taken in two parts so that r is exact to the last bits.
struct Ln2Reduced {
  double r;
  double shifted;
};
inline Ln2Reduced reduceByLn2(double x) {
  constexpr double kLog2e = 1.4426950408889634074;
  constexpr double kLn2Hi = 6.93147180369123816490e-01;
  constexpr double kLn2Lo = 1.90821492927058770002e-10;
  constexpr double kShift = 6755399441055744.0;
  const double shifted = x * kLog2e + kShift;
  const double n = shifted - kShift;
  return {(x - n * kLn2Hi) - n * kLn2Lo, shifted};
}

// 2^n of a reduction: n + 1023 in the exponent bits, from the shifted value's low bits (two's
// complement).
inline double powerOfTwo(const Ln2Reduced& reduced) {
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(reduced.shifted) + 1023) << 52);
}

// Relative error bound of exp below against std::exp, for |x| <= 700.
inline constexpr double kExpRelativeError = 4e-15;

// e^x for |x| <= 700: x less the nearest multiple of ln 2 (in two parts), the Taylor series to
// x^13 on |r| <= 0.35, scaled by the power of two built in the exponent bits.
inline double exp(double x) {
  const Ln2Reduced reduced = reduceByLn2(x);
  const double r = reduced.r;
  double p = 1.6059043836821613e-10;  // 1/13!, then down to 1/2!
  p = p * r + 2.08767569878681e-09;
  p = p * r + 2.505210838544172e-08;
  p = p * r + 2.755731922398589e-07;
  p = p * r + 2.7557319223985893e-06;
  p = p * r + 2.48015873015873e-05;
  p = p * r + 1.984126984126984e-04;
  p = p * r + 1.388888888888889e-03;
  p = p * r + 8.333333333333333e-03;
  p = p * r + 4.1666666666666664e-02;
  p = p * r + 1.6666666666666666e-01;
  p = p * r + 0.5;
  const double e = 1 + (r + r * (r * p));
  return e * powerOfTwo(reduced);
}

// The spacing of doubles at |x| (x normal): 2^(exponent of x - 52).
inline double ulp(double x) {
  const auto exponent = std::bit_cast<std::uint64_t>(x) & 0x7ff0000000000000u;
  return std::bit_cast<double>(exponent) * 0x1p-52;
}

// True when every value within `bound` of x rounds (half to even) to the whole number that x
// itself rounds to, so that x decides the word.
inline bool decidesWhole(double x, double bound) {
  return std::abs(x - roundHalfEvenInline(x)) < 0.5 - bound;
}

// True when every value within `bound` of x converts to the same 32-bit float as x: x lies
// further than `bound` inside the interval of values that round to that float, which reaches half
// the spacing either side, but only a quarter below a power of two.
inline bool decidesFloat(double x, double bound) {
  const auto f = static_cast<float>(x);
  const auto bits = std::bit_cast<std::uint32_t>(f);
  const double spacing = static_cast<double>(std::bit_cast<float>(bits & 0x7f800000u)) * 0x1p-23;
  const double offset = x - static_cast<double>(f);
  const bool shorterBelow = (bits & 0x007fffffu) == 0 && (offset < 0) == (f > 0);
  return std::abs(offset) + bound < (shorterBelow ? spacing / 4 : spacing / 2);
}

// The same for a double s = fl(a + b) whose exact error a + b - s is `error` (from a two-sum):
// true when every sum within `bound` of a + b rounds to s as well.
inline bool decidesDouble(double s, double error, double bound) {
  const auto bits = std::bit_cast<std::uint64_t>(s);
  const bool shorterBelow = (bits & 0x000fffffffffffffu) == 0 && (error < 0) == (s > 0);
  return std::abs(error) + bound < (shorterBelow ? ulp(s) / 4 : ulp(s) / 2);
}

}  // namespace kelvora::approx
