#pragma once
// Test signals as the sample store holds them, and measurements of captured output.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "fileio/byte_order.h"

namespace kelvora::testing {

// A sine of `hz` at `amplitude` (0..1) in the store's layout for the format.
inline std::vector<std::int16_t> sineWords(int bits, int channels, int rate, double hz,
                                           double seconds, double amplitude = 0.5) {
  const auto frames = static_cast<std::int64_t>(seconds * rate);
  std::vector<std::uint8_t> bytes;
  for (std::int64_t f = 0; f < frames; ++f) {
    const double v = amplitude * std::sin(2 * std::numbers::pi * hz * f / rate);
    for (int c = 0; c < channels; ++c) {
      if (bits == 16) {
        fileio::putLe(bytes, static_cast<std::uint16_t>(std::lround(v * 32767)), 2);
      } else {
        bytes.push_back(static_cast<std::uint8_t>(std::lround(128 + v * 127)));
      }
    }
  }
  if (bytes.size() % 2) bytes.push_back(128);
  std::vector<std::int16_t> words(bytes.size() / 2);
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<std::int16_t>(fileio::le16(&bytes[2 * i]));
  return words;
}

struct Measure {
  double rms = 0;
  double hz = 0;
};

// RMS and frequency (from rising zero crossings) of one channel of interleaved stereo output,
// over frames [from, to).
inline Measure measure(const std::vector<float>& out, int channel, std::int64_t from,
                       std::int64_t to, int rate) {
  Measure m;
  double sum = 0;
  int crossings = 0;
  std::int64_t first = -1, last = -1;
  for (std::int64_t f = from; f < to; ++f) {
    const float v = out[2 * f + channel];
    sum += static_cast<double>(v) * v;
    if (f > from && out[2 * (f - 1) + channel] < 0 && v >= 0) {
      if (first < 0) first = f;
      last = f;
      ++crossings;
    }
  }
  m.rms = std::sqrt(sum / static_cast<double>(to - from));
  if (crossings > 1) m.hz = (crossings - 1) * static_cast<double>(rate) / (last - first);
  return m;
}

}  // namespace kelvora::testing
