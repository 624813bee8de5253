#include "platform/random.h"

#include <bit>
#include <cmath>

#include "core/numeric.h"

namespace kelvora::platform {

namespace {

constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15u;

constexpr std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

// The seed's bit pattern, with the values that compare equal but differ in bits made one.
std::uint64_t seedBits(double x) {
  if (std::isnan(x)) return 0x7FF8000000000000u;
  if (x == 0.0) return 0;
  return std::bit_cast<std::uint64_t>(x);
}

// The values after state `s`, each from its own state s + k x gamma, so the loop carries nothing
// from one value to the next and vectorises. The 24 bits go through int32, which converts in
// vector registers, to the same float.
KELVORA_AVX2_CLONE void fillAfter(std::uint64_t s, float* __restrict values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t z = mix(s + (i + 1) * kGamma);
    values[i] = static_cast<float>(static_cast<std::int32_t>(z >> 40)) * 0x1p-24f;
  }
}

}  // namespace

void Random::seed(double seed) {
  state_ = mix(seedBits(seed));
}

float Random::draw(double argument) {
  if (argument < 0) seed(argument);
  state_ += kGamma;
  // 24 bits fit a float's significand, so the scaling is exact and the value stays below 1.
  return static_cast<float>(mix(state_) >> 40) * 0x1p-24f;
}

void Random::fill(float* values, std::size_t count) {
  fillAfter(state_, values, count);
  state_ += count * kGamma;
}

}  // namespace kelvora::platform
