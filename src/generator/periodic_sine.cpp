#include "generator/periodic_sine.h"

#include <cmath>
#include <numbers>
#include <numeric>

namespace kelvora::generator {

namespace {

// The unit roundoff of doubles.
constexpr double kUnit = 0x1p-53;

// Largest error of a table value: the remainder's quotient and the product with π rounded,
// then the library's sine (under an ulp) of an argument below 2π.
constexpr double kTableError = 1e-14;

}  // namespace

std::optional<PeriodicSine> PeriodicSine::make(double pi, float frequency, double rate,
                                               std::int64_t start, std::int64_t maxPeriod) {
  if (!(frequency > 0) || !std::isfinite(frequency) || !(rate >= 1) || rate > 0x1p31 ||
      rate != std::floor(rate) || start < 0 || start > 1)
    return std::nullopt;
  // F = whole / 2^shift, whole odd unless shift is 0.
  int exponent = 0;
  const double mantissa = std::frexp(static_cast<double>(frequency), &exponent);
  auto whole = static_cast<std::int64_t>(std::ldexp(mantissa, 24));
  int shift = 24 - exponent;
  if (shift < 0) {
    if (-shift > 16) return std::nullopt;
    whole <<= -shift;
    shift = 0;
  }
  while (shift > 0 && whole % 2 == 0) {
    whole /= 2;
    --shift;
  }
  if (shift > 30) return std::nullopt;
  // F × i / R = whole × i / denominator; modulo 2 it repeats when whole × frames × 2 is a
  // multiple of 2 × denominator.
  const std::int64_t denominator = static_cast<std::int64_t>(rate) << shift;
  const std::int64_t period = denominator / std::gcd(whole, denominator);
  if (period > maxPeriod) return std::nullopt;

  const std::int64_t turn = 2 * denominator;  // ρ = 2
  const std::int64_t step = (2 * whole) % turn;
  std::int64_t numerator = (whole * start) % turn;
  std::vector<double> values(static_cast<std::size_t>(period));
  for (double& v : values) {
    v = std::sin(pi * (static_cast<double>(numerator) / static_cast<double>(denominator)));
    numerator = (numerator + step) % turn;
  }
  // The classic argument A = π × F × i / R carries three roundings; A less the table's argument
  // is 2m × π with m whole, and sin(2m × π) differs from 0 by 2m times π's own error (the
  // difference from std::numbers::pi is exact, std::numbers::pi within 1.3e-16 of the true π).
  const double piError = std::abs(pi - std::numbers::pi) + 1.3e-16;
  return PeriodicSine(std::move(values), pi * static_cast<double>(frequency), rate,
                      3.01 * kUnit + piError / pi);
}

double PeriodicSine::bound(std::int64_t i) const {
  // The size of the classic argument, a little over; then the library's sine, under an ulp.
  const double a = std::abs(scale_ * static_cast<double>(i) / rate_) * (1 + 1e-12);
  return a * perRadian_ + 0x1p-52 + kTableError;
}

}  // namespace kelvora::generator
