#include "fx/block_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "core/approx_math.h"
#include "fx/building_blocks.h"

namespace kelvora::fx {

namespace {

constexpr double kOpen = std::numeric_limits<double>::quiet_NaN();

// x as r + n ln 2 (ln 2 in two parts) with |r| <= 0.3466, for |x| <= 700: e^r - 1 by its
// Taylor series to r^10, which leaves out less than 0.3466^10 / 11! × e^0.3466 < 1.1e-12 of it
// relative to its size, and 2^n, built in the exponent bits.
struct ExpParts {
  double belowOne;  // e^r - 1
  double scale;     // 2^n
};
inline ExpParts expParts(double x) {
  const approx::Ln2Reduced reduced = approx::reduceByLn2(x);
  const double r = reduced.r;
  double p = 2.755731922398589e-07;  // 1/10!, then down to 1/2!
  p = p * r + 2.7557319223985893e-06;
  p = p * r + 2.48015873015873e-05;
  p = p * r + 1.984126984126984e-04;
  p = p * r + 1.388888888888889e-03;
  p = p * r + 8.333333333333333e-03;
  p = p * r + 4.1666666666666664e-02;
  p = p * r + 1.6666666666666666e-01;
  p = p * r + 0.5;
  return {r + r * (r * p), approx::powerOfTwo(reduced)};
}

// The relative error bound of shortExp against the library's exp, for |x| <= 700.
constexpr double kShortExpRelativeError = 1e-12;

// e^x for |x| <= 700, as (1 + (e^r - 1)) × 2^n.
inline double shortExp(double x) {
  const ExpParts e = expParts(x);
  return (1 + e.belowOne) * e.scale;
}

// The relative error bound of tanhInline against the library's tanh, for |z| < 20.
constexpr double kTanhRelativeError = 1e-11;

// tanh(z) = m / (m + 2) with m = e^2z - 1, which keeps its relative precision near 0 where
// e^2z itself would lose it to the subtraction: m = 2^n (e^r - 1) + (2^n - 1). The series'
// error reaches m at most doubled (at n = 1, where the two terms partly cancel), and the
// quotient at most doubles m's (as m nears -1), so with the roundings the result stays within
// 4.5e-12 of the library's.
inline double tanhInline(double z) {
  const ExpParts e = expParts(std::min(std::max(2 * z, -40.0), 40.0));
  const double m = e.belowOne * e.scale + (e.scale - 1);
  return m / (m + 2);
}

// sin(x) for 0 <= x <= 2π within approx::kSineError of the library's, as approx::sine takes it
// (x less the nearest multiple of π, then the Taylor series to x^21) but with the series by
// Estrin's scheme: its pairs of terms side by side and joined by powers of r², so that the steps
// do not each wait on the one before as Horner's do. The series' terms fall fast enough that
// rounding them apart moves the result by under 5e-16.
inline double lfoSine(double x) {
  constexpr double kInvPi = 0.3183098861837907;
  constexpr double kPi1 = 3.1415926814079285;
  constexpr double kPi2 = -2.781813535079891e-08;
  constexpr double kPi3 = 1.2246467991473532e-16;
  constexpr double kShift = 6755399441055744.0;
  const double shifted = x * kInvPi + kShift;
  const double n = shifted - kShift;
  const double r = ((x - n * kPi1) - n * kPi2) - n * kPi3;
  const double z = r * r;
  const double z2 = z * z;
  const double z4 = z2 * z2;
  // The series less r, over r³: -1/3! + z/5! - z²/7! + ... + z⁹/21!.
  const double q0 = -1.6666666666666666e-01 + 8.333333333333333e-03 * z;
  const double q1 = -1.984126984126984e-04 + 2.7557319223985893e-06 * z;
  const double q2 = -2.505210838544172e-08 + 1.6059043836821613e-10 * z;
  const double q3 = -7.647163731819816e-13 + 2.8114572543455206e-15 * z;
  const double q4 = -8.22063524662433e-18 + 1.9572941063391263e-20 * z;
  const double p = ((q0 + q1 * z2) + (q2 + q3 * z2) * z4) + q4 * (z4 * z4);
  const double s = r + r * (z * p);
  const auto odd = std::bit_cast<std::uint64_t>(shifted) << 63;
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(s) ^ odd);
}

}  // namespace

KELVORA_AVX2_CLONE int tanhTimes(const double* __restrict z, int count, double norm,
                                 double* __restrict y) {
  int open = 0;
#pragma GCC unroll 2
  for (int k = 0; k < count; ++k) {
    const double v = tanhInline(z[k]) * norm;
    const bool decided =
        (std::abs(z[k]) < 20) & approx::decidesFloat(v, std::abs(v) * 2 * kTanhRelativeError);
    y[k] = decided ? v : kOpen;
    open += decided ? 0 : 1;
  }
  return open;
}

KELVORA_AVX2_CLONE int decibelGains(const double* __restrict db, int count,
                                    double* __restrict gain) {
  int open = 0;
#pragma GCC unroll 2
  for (int k = 0; k < count; ++k) {
    // 10^(db / 20) = e^(db × ln 10 / 20): the roundings of ln 10, of its twentieth and of the
    // product, and of the library's own db / 20, move the result by a relative 2 |a| × 2^-52 at
    // most, the library's pow by 2^-52.
    constexpr double kPerDecibel = std::numbers::ln10 / 20;
    const double a = db[k] * kPerDecibel;
    const double v = shortExp(std::min(std::max(a, -700.0), 700.0));
    const double bound = v * (kShortExpRelativeError + (std::abs(a) + 1) * 0x1p-50);
    const bool decided = (std::abs(a) < 700) & approx::decidesFloat(v, bound);
    gain[k] = decided ? v : kOpen;
    open += decided ? 0 : 1;
  }
  return open;
}

double oscillatorSine(double phase) {
  return std::sin(Lfo::argument(phase));
}

KELVORA_AVX2_CLONE int sineLevels(const double* __restrict phases, int count,
                                  double* __restrict levels) {
  int open = 0;
#pragma GCC unroll 2
  for (int k = 0; k < count; ++k) {
    const double m = (lfoSine(Lfo::argument(phases[k])) + 1) / 2;
    const bool decided = approx::decidesFloat(m, approx::kSineError);
    levels[k] = decided ? m : kOpen;
    open += decided ? 0 : 1;
  }
  return open;
}

KELVORA_AVX2_CLONE int sinePositions(const double* __restrict phases, int count, double offset,
                                     double w, double minDelay, double swing, double bound,
                                     double* __restrict pos) {
  int open = 0;
#pragma GCC unroll 2
  for (int k = 0; k < count; ++k) {
    const double d =
        std::max(1.0, minDelay + swing * (lfoSine(Lfo::argument(phases[k] + offset)) + 1) / 2);
    const double at = w + k;
    const double p = at - d;
    const bool decided = approx::decidesDouble(p, (at - p) - d, bound);
    pos[k] = decided ? p : kOpen;
    open += decided ? 0 : 1;
  }
  return open;
}

}  // namespace kelvora::fx
