#include "platform/sound/resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvora::platform {

namespace {

constexpr double kOne32 = 4294967296.0;  // 1.0 in 32.32 fixed point

double besselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

}  // namespace

Resampler::Resampler(std::int32_t sourceRate, std::int32_t outputRate)
    : step(static_cast<std::uint64_t>(std::llround(kOne32 * sourceRate / outputRate))),
      identity(sourceRate == outputRate) {
  if (identity) return;
  // Cut a little below the lower Nyquist frequency so neither images (up) nor aliases (down)
  // pass; 16 zero crossings each side and a Kaiser window keep the stop band below -90 dB.
  const double cutoff = std::min(1.0, static_cast<double>(outputRate) / sourceRate) * 0.96;
  const int half = static_cast<int>(std::ceil(16 / cutoff));
  taps = 2 * half;
  constexpr double kBeta = 9.0;
  const double i0Beta = besselI0(kBeta);
  table.resize(static_cast<std::size_t>(kPhases + 1) * taps);
  for (int p = 0; p <= kPhases; ++p) {
    float* row = &table[static_cast<std::size_t>(p) * taps];
    double sum = 0;
    for (int m = 0; m < taps; ++m) {
      const double x = (m - half + 1) - static_cast<double>(p) / kPhases;
      const double u = x / half;
      double h = 0;
      if (std::abs(u) < 1) {
        const double arg = std::numbers::pi * cutoff * x;
        const double sinc = x == 0 ? 1.0 : std::sin(arg) / arg;
        h = cutoff * sinc * besselI0(kBeta * std::sqrt(1 - u * u)) / i0Beta;
      }
      row[m] = static_cast<float>(h);
      sum += h;
    }
    // Unit gain at DC in every phase, so a steady level does not ripple with the phase.
    for (int m = 0; m < taps; ++m) row[m] = static_cast<float>(row[m] / sum);
  }
}

}  // namespace kelvora::platform
