// The float samples each effect gives, pinned by checksum of their bits: a faster effect must
// give the same samples, not merely the same words once rounded. Each row runs a stream through
// one effect in pieces of uneven sizes (so partial blocks and blocks that span calls are taken),
// with the parameters changed halfway; the stream has a tone with noise, a stretch loud enough
// to go past full scale, near-subnormal levels and a silent tail the decays run into.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "fx/effects.h"
#include "support/test_noise.h"

namespace kelvora::fx {
namespace {

struct SamplesCase {
  const char* name;
  int index;  // in kEffectIds
  int rate;
  std::vector<std::pair<int, double>> first, second;  // (field, value) over the start record
  std::uint64_t checksum;                             // FNV-1a of the samples' bits
};

void PrintTo(const SamplesCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<float> stream(int rate) {
  const std::int64_t frames = rate * 3 / 2;
  std::vector<float> s(static_cast<std::size_t>(2 * frames));
  testing::TestNoise noise(777);
  constexpr double kTwoPi = 2 * std::numbers::pi;
  for (std::int64_t f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / rate;
    double level = t < 0.3 ? 0.5 : t < 0.5 ? 3.0 : t < 0.7 ? 1e-30 : t < 1.1 ? 0.2 : 0.0;
    const double left = std::sin(kTwoPi * 523 * t) + 0.3 * noise();
    const double right = std::sin(kTwoPi * (200 + 3000 * t) * t) + 0.3 * noise();
    s[2 * f] = static_cast<float>(level * left);
    s[2 * f + 1] = static_cast<float>(level * right);
  }
  return s;
}

EffectParams record(int index, const std::vector<std::pair<int, double>>& fields) {
  EffectParams p = defaultParams(index);
  for (const auto& [field, value] : fields) setFieldValue(p, field, value);
  return p;
}

std::uint64_t fnv1a(const std::vector<float>& s) {
  std::uint64_t h = 0xcbf29ce484222325u;
  for (const float x : s) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    for (int b = 0; b < 4; ++b) {
      h ^= (bits >> (8 * b)) & 0xff;
      h *= 0x100000001b3u;
    }
  }
  return h;
}

class EffectSamples : public ::testing::TestWithParam<SamplesCase> {};

TEST_P(EffectSamples, AreThePinnedOnes) {
  const SamplesCase& c = GetParam();
  auto s = stream(c.rate);
  const auto frames = static_cast<std::int64_t>(s.size() / 2);
  auto effect = makeEffect(c.index, c.rate);
  const EffectParams first = record(c.index, c.first);
  const EffectParams second = record(c.index, c.second);
  ASSERT_EQ(validate(first), "");
  ASSERT_EQ(validate(second), "");
  effect->setParams(first);
  const std::int64_t change = frames / 2 + 3;
  const std::int64_t sizes[] = {4096, 1, 333, 257, 7000, 64};
  for (std::int64_t at = 0, piece = 0; at < frames; ++piece) {
    if (at == change) effect->setParams(second);
    std::int64_t n = std::min(sizes[piece % 6], frames - at);
    if (at < change) n = std::min(n, change - at);
    effect->process(s.data() + 2 * at, n);
    at += n;
  }
  const std::uint64_t got = fnv1a(s);
  char text[32];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(got));
  EXPECT_EQ(got, c.checksum) << "samples now hash to " << text;
}

// clang-format off
const SamplesCase kCases[] = {
    {"eq", 0, 44100, {}, {{0, 80}, {1, 36}, {2, -15}}, 0x6a4967c1bca791bc},
    {"eq_top_narrow", 0, 96000, {{0, 16000}, {1, 1}, {2, 15}}, {{2, 0}}, 0x5e029b0ccfd580ae},
    {"chorus", 1, 44100, {}, {{4, 0}, {6, 4}, {2, 99}}, 0x6c940a4f9f4df189},
    {"chorus_longest", 1, 8000, {{5, 20}, {1, 100}, {3, 10}, {0, 100}}, {{6, 1}, {3, 0}}, 0xea9f61b3ba561acc},
    {"distortion", 2, 44100, {}, {{0, 0}, {1, 100}, {2, 8000}, {3, 8000}, {4, 8000}}, 0x68e2fa4fe66f589a},
    {"distortion_soft", 2, 22050, {{1, 0}, {2, 100}, {3, 100}, {4, 100}}, {{0, -20}, {1, 60}}, 0x7427be32e71ea09a},
    {"gargle", 3, 44100, {}, {{0, 1000}, {1, 0}}, 0x3c26cc9700b40a44},
    {"reverb", 4, 44100, {}, {{0, 0}, {1, 0}, {2, 3000}, {3, 0.999}}, 0xdcd06b840cff4597},
    {"reverb_short", 4, 8000, {{2, 0.001}, {3, 0.001}}, {{0, -96}, {1, -96}}, 0xbe49294f3fb84f16},
    {"compressor", 5, 44100, {}, {{0, 60}, {1, 0.01}, {2, 50}, {3, -60}, {4, 100}, {5, 4}}, 0x929c8e99d0f44bec},
    {"compressor_gentle", 5, 48000, {{4, 1}, {5, 0}}, {{0, 6}, {1, 500}, {2, 3000}, {3, -20}, {4, 4}, {5, 1.5}}, 0x74b1991a90a9645c},
    {"flanger", 6, 44100, {}, {{4, 0}, {2, -100}, {3, 10}, {5, 0}}, 0x8f1b8e823937bbff},
    {"flanger_slow", 6, 192000, {{3, 0.25}, {6, 2}, {2, 99}}, {{0, 0}}, 0x70ea8520a932f1eb},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Effects, EffectSamples, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SamplesCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kelvora::fx
