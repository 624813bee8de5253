#pragma once
// The parts the effects are built of: the flush of decaying state, decibels, the second-order
// filter section and the low-frequency oscillator.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <emmintrin.h>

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

// A frame's two channels side by side. The lane operations are SSE2's own, which every x86-64
// has: written with the compiler's vector types, a mask applied to a lane is turned into a branch
// per lane.
using Pair = __m128d;

inline Pair pairOf(double v) {
  return _mm_set1_pd(v);
}
// Lanes flush() keeps, as all ones, the others as zeros.
inline Pair kept(Pair v) {
  const Pair magnitude = _mm_and_pd(v, _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff)));
  return _mm_cmpnlt_pd(magnitude, pairOf(1e-25));
}
inline Pair flush(Pair v) {
  return _mm_and_pd(v, kept(v));
}
// A frame's two floats at `f` (in the low lanes), and widened; its two doubles rounded to floats
// and widened back; two floats (the low lanes of `v`) stored at `f`. The loads and stores are
// of eight bytes at a float's alignment.
inline __m128 loadFloatPair(const float* f) {
  return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(f)));
}
inline Pair loadFloats(const float* f) {
  return _mm_cvtps_pd(loadFloatPair(f));
}
inline Pair asFloats(Pair v) {
  return _mm_cvtps_pd(_mm_cvtpd_ps(v));
}
inline void storeFloats(float* f, __m128 v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(f), _mm_castps_si128(v));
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
  // The section for both channels side by side in vector lanes, the state held in registers.
  struct Lanes {
    Pair c0, c1, c2, d1, d2, s1, s2;
    explicit Lanes(const Biquad& q)
        : c0(pairOf(q.b0)),
          c1(pairOf(q.b1)),
          c2(pairOf(q.b2)),
          d1(pairOf(q.a1)),
          d2(pairOf(q.a2)),
          s1(_mm_loadu_pd(q.z1.data())),
          s2(_mm_loadu_pd(q.z2.data())) {}
    // y = b0·x + z1, then z1 = b1·x - a1·y + z2 and z2 = b2·x - a2·y, each flushed.
    Pair step(Pair x) {
      const Pair y = _mm_add_pd(_mm_mul_pd(c0, x), s1);
      s1 = flush(_mm_add_pd(_mm_sub_pd(_mm_mul_pd(c1, x), _mm_mul_pd(d1, y)), s2));
      s2 = flush(_mm_sub_pd(_mm_mul_pd(c2, x), _mm_mul_pd(d2, y)));
      return y;
    }
    void keep(Biquad& q) const {
      _mm_storeu_pd(q.z1.data(), s1);
      _mm_storeu_pd(q.z2.data(), s2);
    }
  };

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
  // The section over `count` frames of both channels: in(k) gives frame k's inputs, out(k, y)
  // takes its outputs. The channels run side by side in one vector with the state in registers.
  template <class In, class Out>
  void runFrames(int count, In in, Out out) {
    Lanes lanes(*this);
    for (int k = 0; k < count; ++k) out(k, lanes.step(in(k)));
    lanes.keep(*this);
  }
  // runFrames() of two sections over the same frame numbers at once, for two streams that do
  // not depend on each other: each section's recursion waits on its own last step only, so the
  // two fill each other's waits.
  template <class InA, class OutA, class InB, class OutB>
  static void runTwo(Biquad& first, Biquad& second, int count, InA inA, OutA outA, InB inB,
                     OutB outB) {
    Lanes one(first), two(second);
    for (int k = 0; k < count; ++k) {
      outA(k, one.step(inA(k)));
      outB(k, two.step(inB(k)));
    }
    one.keep(first);
    two.keep(second);
  }
  // Both channels' outputs of interleaved floats, in place.
  void runInterleaved(float* f, int count) {
    runFrames(
        count, [f](int k) { return loadFloats(f + 2 * k); },
        [f](int k, Pair y) { storeFloats(f + 2 * k, _mm_cvtpd_ps(y)); });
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
  // The triangle wave at phase `ph`, with the sine's zero crossings and peaks.
  static double triangle(double ph) {
    ph -= std::floor(ph);
    double t = ph + 0.25;
    t -= std::floor(t);
    return 1 - 4 * std::abs(t - 0.5);
  }
  // The phases of the next `count` frames, advancing past them a step a frame and wrapping at
  // 1. The loop works on copies in registers: the stores to `out` could otherwise be the members.
  void takePhases(double* out, int count) {
    double at = phase;
    const double by = step;
    for (int k = 0; k < count; ++k) {
      out[k] = at;
      at += by;
      if (at >= 1) at -= 1;
    }
    phase = at;
  }
};

}  // namespace kelvora::fx
