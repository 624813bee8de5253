#pragma once
// The parts the effects are built of: the flush of decaying state, decibels, the second-order
// filter section and the low-frequency oscillator.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace kelvora::fx {

constexpr double kPi = std::numbers::pi;

// Recursive state that decays into the subnormal range is set to zero: subnormal arithmetic is
// many times slower and would starve the audio thread during silences.
inline double flush(double v) {
  return std::abs(v) < 1e-25 ? 0.0 : v;
}
inline float flush(float v) {
  return std::abs(v) < 1e-25f ? 0.0f : v;
}

inline double dbToAmp(double db) {
  return std::pow(10.0, db / 20);
}

// A frequency that a filter at `rate` can hold.
inline double usable(double hz, double rate) {
  return std::clamp(hz, 1.0, 0.45 * rate);
}

// Second-order section, one state per channel (transposed direct form II).
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  std::array<double, 2> z1{}, z2{};

  void set(double nb0, double nb1, double nb2, double a0, double na1, double na2) {
    b0 = nb0 / a0;
    b1 = nb1 / a0;
    b2 = nb2 / a0;
    a1 = na1 / a0;
    a2 = na2 / a0;
  }
  // Peaking filter: `gainDb` at `hz`, `octaves` wide between the half-gain points.
  void peaking(double rate, double hz, double octaves, double gainDb) {
    const double a = std::pow(10.0, gainDb / 40);
    const double w0 = 2 * kPi * usable(hz, rate) / rate;
    const double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * octaves * w0 / std::sin(w0));
    const double c = std::cos(w0);
    set(1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
  }
  void lowpass(double rate, double hz, double q) {
    const double w0 = 2 * kPi * usable(hz, rate) / rate;
    const double alpha = std::sin(w0) / (2 * q);
    const double c = std::cos(w0);
    set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
  }
  float run(int ch, float x) {
    const double y = b0 * x + z1[ch];
    z1[ch] = flush(b1 * x - a1 * y + z2[ch]);
    z2[ch] = flush(b2 * x - a2 * y);
    return static_cast<float>(y);
  }
};

// A low-frequency oscillator in -1..1; phase in cycles.
struct Lfo {
  double phase = 0;
  double step = 0;
  bool sine = true;

  // The sine's argument at phase `ph`: 2π times its fraction.
  static double argument(double ph) {
    ph -= std::floor(ph);
    return 2 * kPi * ph;
  }
  static double shape(double ph, bool sine) {
    if (sine) return std::sin(argument(ph));
    ph -= std::floor(ph);
    // Triangle with the sine's zero crossings and peaks.
    double t = ph + 0.25;
    t -= std::floor(t);
    return 1 - 4 * std::abs(t - 0.5);
  }
  double at(double offset) const { return shape(phase + offset, sine); }
  void advance() {
    phase += step;
    if (phase >= 1) phase -= 1;
  }
  // The phases of the next `count` frames, advancing past them.
  void takePhases(double* out, int count) {
    for (int k = 0; k < count; ++k) {
      out[k] = phase;
      advance();
    }
  }
};

}  // namespace kelvora::fx
