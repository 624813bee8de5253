// The effects hold their state between calls: a stream processed in pieces of any size, with
// the parameters changed between pieces, comes out sample for sample as it does in one call
// with the same changes at the same frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fx/effects.h"

namespace kelvora::fx {
namespace {

struct Change {
  std::int64_t frame;
  EffectParams params;
};

// Runs `in` through effect `index` in pieces whose sizes come from `sizes` (cycled), applying
// each change at its frame.
std::vector<float> inPieces(int index, int rate, std::vector<float> s,
                            const std::vector<Change>& changes,
                            const std::vector<std::int64_t>& sizes) {
  auto e = makeEffect(index, rate);
  const auto frames = static_cast<std::int64_t>(s.size() / 2);
  std::size_t next = 0, piece = 0;
  for (std::int64_t at = 0; at < frames;) {
    while (next < changes.size() && changes[next].frame == at) e->setParams(changes[next++].params);
    std::int64_t n = std::min(sizes[piece++ % sizes.size()], frames - at);
    if (next < changes.size()) n = std::min(n, changes[next].frame - at);
    e->process(s.data() + 2 * at, n);
    at += n;
  }
  return s;
}

// Parameters of effect `index` drawn across its ranges.
EffectParams randomParams(int index, std::mt19937& rng) {
  EffectParams p = defaultParams(index);
  const auto fields = paramFields(index);
  for (std::size_t f = 0; f < fields.size(); ++f)
    setFieldValue(p, static_cast<int>(f),
                  std::uniform_real_distribution<double>(fields[f].min, fields[f].max)(rng));
  return p;
}

TEST(EffectBlocks, AnySplitOfTheStreamGivesTheSameSamples) {
  std::mt19937 rng(2026);
  for (int index = 0; index < 7; ++index) {
    for (const int rate : {8000, 44100, 96000}) {
      SCOPED_TRACE(testing::Message() << shortName(index) << " at " << rate);
      const std::int64_t frames = rate * 3 / 2;
      std::vector<float> in(static_cast<std::size_t>(2 * frames));
      for (std::int64_t f = 0; f < frames; ++f) {
        const double tone = 0.5 * std::sin(2 * 3.141592653589793 * 330 * f / rate);
        const double quiet = f > frames * 3 / 4 ? 0.0 : 1.0;  // a silent tail
        in[2 * f] =
            static_cast<float>(quiet * (tone + std::uniform_real_distribution<>(-.2, .2)(rng)));
        in[2 * f + 1] = static_cast<float>(quiet * std::uniform_real_distribution<>(-.7, .7)(rng));
      }
      const std::vector<Change> changes = {{0, randomParams(index, rng)},
                                           {frames / 3 + 17, randomParams(index, rng)},
                                           {frames / 2 + 5, defaultParams(index)}};
      const auto whole = inPieces(index, rate, in, changes, {frames});
      for (const auto& sizes : std::vector<std::vector<std::int64_t>>{
               {1}, {7, 1, 300}, {512}, {4096, 33}, {100000, 2, 3}}) {
        const auto split = inPieces(index, rate, in, changes, sizes);
        ASSERT_EQ(std::memcmp(split.data(), whole.data(), whole.size() * sizeof(float)), 0)
            << "pieces of " << sizes[0] << ", ...";
      }
    }
  }
}

// The chain runs its effects in order over each piece, as one call does over the whole.
TEST(EffectBlocks, ChainOfAllSevenInPiecesMatchesOneCall) {
  std::vector<std::string> ids;
  for (const auto id : kEffectIds) ids.emplace_back(id);
  std::string error;
  auto one = EffectChain::make(ids, 48000, error);
  auto pieces = EffectChain::make(ids, 48000, error);
  ASSERT_TRUE(one && pieces) << error;
  std::mt19937 rng(5);
  std::vector<float> in(2 * 48000);
  for (auto& x : in) x = std::uniform_real_distribution<float>(-0.8f, 0.8f)(rng);
  auto a = in, b = in;
  one->process(a.data(), 48000);
  for (std::int64_t at = 0, n = 1; at < 48000; at += n, n = n * 3 % 1031 + 1)
    pieces->process(b.data() + 2 * at, std::min<std::int64_t>(n, 48000 - at));
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

}  // namespace
}  // namespace kelvora::fx
