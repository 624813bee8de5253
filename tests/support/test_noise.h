#pragma once
// Noise for test signals that is the same on every machine and in every build, so checksums of
// what is made from it hold: a linear congruential sequence, each value in [-0.5, 0.5).

#include <cstdint>

namespace kelvora::testing {

class TestNoise {
 public:
  explicit TestNoise(std::uint32_t seed) : seed_(seed) {}
  double operator()() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<double>(seed_ >> 8) / (1 << 24) - 0.5;
  }

 private:
  std::uint32_t seed_;
};

}  // namespace kelvora::testing
