// The resampler shared by the rate conversion and the time stretch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "dsp/interpolate.h"
#include "support/watching_loop.h"

namespace kelvora::dsp {
namespace {

std::vector<std::int16_t> run(const std::vector<std::int16_t>& in, float step, std::size_t room,
                              std::int64_t* written = nullptr) {
  testing::WatchingLoop loop;
  platform::PacedYield pace(loop);
  std::vector<std::int16_t> out(room, 0);
  const std::int64_t k =
      interpolatePairs(in, static_cast<std::int64_t>(in.size()) - 1, step, out, pace);
  if (written) *written = k;
  return out;
}

struct Case {
  const char* what;
  std::vector<std::int16_t> in;
  float step;
  std::size_t room;
  std::int64_t written;
  std::vector<std::int16_t> out;
};

class InterpolatePairs : public ::testing::TestWithParam<Case> {};

TEST_P(InterpolatePairs, WritesTheInterpolatedPairs) {
  const Case& c = GetParam();
  std::int64_t written = 0;
  EXPECT_EQ(run(c.in, c.step, c.room, &written), c.out) << c.what;
  EXPECT_EQ(written, c.written) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterpolatePairs,
    ::testing::Values(
        // Half step: an input frame, then the rounded mean of it and the next (1.5 -> 2).
        Case{"half step",
             {0, 10, 3, 20, 3, 20, 0, 0, 0, 0, 0, 0},
             0.5f,
             12,
             12,
             {0, 10, 2, 15, 3, 20, 3, 20, 3, 20, 1, 10}},
        // Ties go to even: 0.5 * 1 -> 0, 0.5 * 3 -> 2, 0.5 * -1 -> 0, 0.5 * -3 -> -2.
        Case{"ties to even", {0, 0, 1, 3, 0, 0, 0, 0, 0, 0}, 0.5f, 8, 8, {0, 0, 0, 2, 1, 3, 1, 1}},
        // Step 1 copies frames until the stop test (lastWord - 8 > j) ends the loop.
        Case{"same rate",
             {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
             1.0f,
             12,
             6,
             {1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}},
        // Full range: the difference is limited to 32767 either way.
        Case{"limits",
             {-32768, 32767, 32767, -32768, 0, 0, 0, 0, 0, 0, 0, 0},
             0.5f,
             12,
             12,
             {-32768, 32767, -1, 0, 32767, -32768, 16383, -16384, 0, 0, 0, 0}},
        // The output is full before the input ends.
        Case{"no room", {0, 0, 2, 2, 4, 4, 6, 6, 8, 8, 10, 10, 0, 0}, 0.5f, 4, 4, {0, 0, 1, 1}},
        Case{"no step", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0.0f, 4, 0, {0, 0, 0, 0}}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

// The rule pair by pair, as plainly as it reads: the resampler works in blocks and vectorises,
// and must give exactly these words, at the seams of its blocks too.
std::vector<std::int16_t> interpolatedByTheRule(const std::vector<std::int16_t>& in, float step,
                                                std::size_t room) {
  std::vector<std::int16_t> out(room, 0);
  const auto lastWord = static_cast<std::int64_t>(in.size()) - 1;
  const double stop = static_cast<double>(lastWord) - 4.0 * step - 4.0;
  double pos = 0;
  std::int64_t j = 0;
  std::size_t k = 0;
  while (stop > static_cast<double>(j) && k + 1 < room) {
    const auto i = static_cast<std::int64_t>(std::floor(pos));
    const auto frac = static_cast<float>(pos - static_cast<double>(i));
    j = 2 * i;
    for (int c = 0; c < 2; ++c) {
      const int a = in[static_cast<std::size_t>(j + c)];
      const int b = in[static_cast<std::size_t>(j + 2 + c)];
      const double d = std::nearbyint(frac * static_cast<float>(b - a));
      out[k + static_cast<std::size_t>(c)] =
          static_cast<std::int16_t>(a + static_cast<int>(std::clamp(d, -32767.0, 32767.0)));
    }
    k += 2;
    pos += step;
  }
  return out;
}

// `frames` stereo frames of random words.
std::vector<std::int16_t> randomFrames(unsigned seed, std::size_t frames) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> word(-32768, 32767);
  std::vector<std::int16_t> in(2 * frames);
  for (auto& w : in) w = static_cast<std::int16_t>(word(gen));
  return in;
}

TEST(InterpolatePairsBlocks, GiveExactlyThePairsOfTheRule) {
  const std::vector<std::int16_t> in = randomFrames(11, 30011);
  // Slower, faster, rate conversions' steps, and one whose output runs out of room first.
  const struct {
    float step;
    std::size_t room;
  } rows[] = {{0.6078f, 2 * 50000},
              {2.0f, 2 * 15010},
              {44100.0f / 48000.0f, 2 * 32700},
              {48000.0f / 44100.0f, 2 * 27600},
              {8000.0f / 192000.0f, 2 * 720300},
              {192000.0f / 8000.0f, 2 * 1300},
              {22050.0f / 32000.0f, 2 * 43600},
              {0.5f, 2 * 20000}};
  for (const auto& r : rows) {
    EXPECT_EQ(run(in, r.step, r.room), interpolatedByTheRule(in, r.step, r.room)) << r.step;
  }
}

// Over the input itself: the same pairs and count as into a second buffer, whichever way the
// step runs (backward below 1, forward from 1 on), near 1 too, where a pair reads the frame it
// writes; the words past those written keep the input.
TEST(InterpolatePairsInPlace, GivesThePairsOfASecondBuffer) {
  const std::vector<std::int16_t> in = randomFrames(29, 40009);
  const struct {
    float step;
    std::size_t room;
  } rows[] = {{44100.0f / 48000.0f, 2 * 43600},
              {48000.0f / 44100.0f, 2 * 36800},
              {0.99998f, 2 * 40020},
              {1.00002f, 2 * 40000},
              {1.0f, 2 * 40009},
              {8000.0f / 192000.0f, 2 * 960300},
              {24.0f, 2 * 1700},
              {0.5f, 2 * 30000}};
  for (const auto& r : rows) {
    testing::WatchingLoop loop;
    platform::PacedYield pace(loop);
    std::vector<std::int16_t> expected(r.room, 0);
    const std::int64_t k =
        interpolatePairs(in, static_cast<std::int64_t>(in.size()) - 1, r.step, expected, pace);
    std::vector<std::int16_t> words = in;
    words.resize(std::max(in.size(), r.room), 0);
    const auto written = interpolatePairsInPlace(words, static_cast<std::int64_t>(in.size()) - 1,
                                                 r.step, static_cast<std::int64_t>(r.room), pace);
    ASSERT_TRUE(written.has_value()) << r.step;
    EXPECT_EQ(*written, k) << r.step;
    const auto n = static_cast<std::ptrdiff_t>(k);
    EXPECT_TRUE(std::equal(words.begin(), words.begin() + n, expected.begin())) << r.step;
    if (static_cast<std::size_t>(n) < in.size()) {
      EXPECT_TRUE(std::equal(words.begin() + n,
                             words.begin() + static_cast<std::ptrdiff_t>(in.size()),
                             in.begin() + n))
          << r.step;
    }
  }
}

TEST(InterpolatePairsPacing, LooksAtTheClockOncePerBlockNotPerPair) {
  testing::WatchingLoop loop;
  int looks = 0;
  platform::PacedYield pace(loop, std::chrono::milliseconds(30), [&] {
    ++looks;
    return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(40 * looks);
  });
  const std::vector<std::int16_t> in(2 * 100000, 7);
  std::vector<std::int16_t> out(in.size(), 0);
  const std::int64_t k =
      interpolatePairs(in, static_cast<std::int64_t>(in.size()) - 1, 1.0f, out, pace);
  EXPECT_EQ(k, static_cast<std::int64_t>(in.size()) - 6);
  EXPECT_EQ(out[static_cast<std::size_t>(k - 1)], 7);
  // 99997 pairs in blocks of 8192: 12 looks after the first, each 40 ms later, each a yield.
  EXPECT_EQ(looks, 1 + 2 * 12);
  EXPECT_EQ(loop.yields, 12);
}

}  // namespace
}  // namespace kelvora::dsp
