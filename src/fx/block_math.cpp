#include "fx/block_math.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "core/approx_math.h"

namespace kelvora::fx {

namespace {

constexpr double kOpen = std::numeric_limits<double>::quiet_NaN();

// tanh(z) for |z| < 20 within a relative 1e-14 of the library's: its series near 0 (to z^15,
// which at |z| < 0.1 leaves out less than 1e-19), else from the exponential.
inline double tanhInline(double z) {
  const double q = z * z;
  double p = -929569.0 / 638512875;
  p = p * q + 21844.0 / 6081075;
  p = p * q - 1382.0 / 155925;
  p = p * q + 62.0 / 2835;
  p = p * q - 17.0 / 315;
  p = p * q + 2.0 / 15;
  p = p * q - 1.0 / 3;
  const double series = z + z * (q * p);
  const double e = approx::exp(std::min(std::max(2 * z, -40.0), 40.0));
  return std::abs(z) < 0.1 ? series : (e - 1) / (e + 1);
}

}  // namespace

KELVORA_AVX2_CLONE int tanhTimes(const double* __restrict z, int count, double norm,
                                 double* __restrict y) {
  int open = 0;
  for (int k = 0; k < count; ++k) {
    const double v = tanhInline(z[k]) * norm;
    const bool decided = std::abs(z[k]) < 20 && approx::decidesFloat(v, std::abs(v) * 1e-13);
    y[k] = decided ? v : kOpen;
    open += decided ? 0 : 1;
  }
  return open;
}

KELVORA_AVX2_CLONE int decibelGains(const double* __restrict db, int count,
                                    double* __restrict gain) {
  int open = 0;
  for (int k = 0; k < count; ++k) {
    // 10^(db / 20) = e^(db / 20 × ln 10): the product's rounding and ln 10's move the result by
    // a relative |a| × 2^-52 at most, the library's pow by 2^-52.
    const double a = db[k] / 20 * std::numbers::ln10;
    const double v = approx::exp(std::min(std::max(a, -700.0), 700.0));
    const double bound = v * (approx::kExpRelativeError + (std::abs(a) + 1) * 0x1p-50);
    const bool decided = std::abs(a) < 700 && approx::decidesFloat(v, bound);
    gain[k] = decided ? v : kOpen;
    open += decided ? 0 : 1;
  }
  return open;
}

}  // namespace kelvora::fx
