#pragma once
// The software mixer's resampler: a windowed-sinc interpolation table for one rate ratio, made on
// the user-interface thread, and the interpolation of one output frame from it, which the audio
// thread runs without allocating.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvora::platform {

struct Resampler {
  std::uint64_t step = 0;  // source frames per output frame, 32.32 fixed point
  bool identity = true;    // same rate: frames are copied
  int taps = 0;            // even; taps/2 - 1 before and taps/2 after the position
  static constexpr int kPhases = 256;
  std::vector<float> table;  // (kPhases + 1) rows of `taps` coefficients

  Resampler(std::int32_t sourceRate, std::int32_t outputRate);

  // Adds to `left` and `right` the frame at source position `pos` (32.32 fixed point) made from
  // the `taps` frames around it, which `frame(index, left, right)` reads. Not for `identity`.
  template <class Frame>
  void interpolate(std::uint64_t pos, Frame&& frame, float& left, float& right) const {
    const auto index = static_cast<std::int64_t>(pos >> 32);
    const auto frac = static_cast<std::uint32_t>(pos);
    // The fraction's top 8 bits pick the row (one of kPhases), the next 16 blend it with the next.
    const std::uint32_t phase = frac >> 24;
    const float t = static_cast<float>((frac >> 8) & 0xffff) * (1.0f / 65536);
    const float* c0 = &table[static_cast<std::size_t>(phase) * taps];
    const float* c1 = c0 + taps;
    const std::int64_t first = index - taps / 2 + 1;
    for (int m = 0; m < taps; ++m) {
      float a, b;
      frame(first + m, a, b);
      const float c = c0[m] + t * (c1[m] - c0[m]);
      left += c * a;
      right += c * b;
    }
  }
};

}  // namespace kelvora::platform
