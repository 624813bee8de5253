// The inline block functions against the library: every value they decide is the float the
// library's own value gives, over the ranges the effects feed them, and they leave few open.

#include "fx/block_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/approx_math.h"

namespace kelvora::fx {
namespace {

struct Sweep {
  const char* name;
  double low, high;  // the arguments, drawn uniformly
  double norm;       // tanhTimes's factor (unused by decibelGains)
  double open;       // the largest share the functions may leave to the library
};

void PrintTo(const Sweep& s, std::ostream* os) {
  *os << s.name;
}

std::vector<double> draw(const Sweep& s) {
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> u(s.low, s.high);
  std::vector<double> v(200000);
  for (auto& x : v) x = u(rng);
  return v;
}

class TanhTimes : public ::testing::TestWithParam<Sweep> {};

TEST_P(TanhTimes, DecidesTheLibrarysFloat) {
  const Sweep& s = GetParam();
  const auto z = draw(s);
  std::vector<double> y(z.size());
  const int open = tanhTimes(z.data(), static_cast<int>(z.size()), s.norm, y.data());
  int counted = 0;
  for (std::size_t k = 0; k < z.size(); ++k) {
    if (std::isnan(y[k])) {
      ++counted;
      continue;
    }
    ASSERT_EQ(static_cast<float>(y[k]), static_cast<float>(std::tanh(z[k]) * s.norm))
        << "tanh(" << z[k] << ")";
  }
  EXPECT_EQ(open, counted);
  EXPECT_LE(open, s.open * static_cast<double>(z.size())) << "left open";
}

const Sweep kTanh[] = {
    {"near_zero", -0.12, 0.12, 1.0, 0.01},
    {"small", -1, 1, 1 / std::tanh(0.05), 0.01},
    {"default_drive", -6, 6, 1 / std::tanh(4.65), 0.01},
    {"hard", -20, 20, 1 / std::tanh(20.05), 0.01},
    // Past 20 every value is the library's.
    {"past_the_range", -30, 30, 1.0, 0.34},
};
INSTANTIATE_TEST_SUITE_P(Block, TanhTimes, ::testing::ValuesIn(kTanh),
                         [](const auto& info) { return std::string(info.param.name); });

class DecibelGains : public ::testing::TestWithParam<Sweep> {};

TEST_P(DecibelGains, DecideTheLibrarysFloat) {
  const Sweep& s = GetParam();
  const auto db = draw(s);
  std::vector<double> g(db.size());
  const int open = decibelGains(db.data(), static_cast<int>(db.size()), g.data());
  int counted = 0;
  for (std::size_t k = 0; k < db.size(); ++k) {
    if (std::isnan(g[k])) {
      ++counted;
      continue;
    }
    ASSERT_EQ(static_cast<float>(g[k]), static_cast<float>(std::pow(10.0, db[k] / 20)))
        << db[k] << " dB";
  }
  EXPECT_EQ(open, counted);
  EXPECT_LE(open, s.open * static_cast<double>(db.size())) << "left open";
}

const Sweep kDecibels[] = {
    {"compressor_range", -160, 60, 0, 0.01},
    {"near_unity", -0.01, 0.01, 0, 0.01},
};
INSTANTIATE_TEST_SUITE_P(Block, DecibelGains, ::testing::ValuesIn(kDecibels),
                         [](const auto& info) { return std::string(info.param.name); });

// The oscillators' blocks over phases across the cycle, with the offsets the right channel
// takes, at write positions early and late in a long stream.
struct OscillatorCase {
  const char* name;
  double offset, w, minDelay, swing;
  double open;  // the largest share left to the library
};

void PrintTo(const OscillatorCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<double> phases() {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<double> v(100000);
  for (auto& x : v) x = u(rng);
  // The quarter points, where the sine's rounding is tightest.
  for (const double q : {0.0, 0.25, 0.5, 0.75}) v.push_back(q);
  return v;
}

TEST(OscillatorBlocks, SineLevelsDecideTheLibrarysFloat) {
  const auto ph = phases();
  std::vector<double> levels(ph.size());
  const int open = sineLevels(ph.data(), static_cast<int>(ph.size()), levels.data());
  int counted = 0;
  for (std::size_t k = 0; k < ph.size(); ++k) {
    if (std::isnan(levels[k])) {
      ++counted;
      continue;
    }
    ASSERT_EQ(static_cast<float>(levels[k]), static_cast<float>((oscillatorSine(ph[k]) + 1) / 2))
        << "phase " << ph[k];
  }
  EXPECT_EQ(open, counted);
  EXPECT_LE(open, static_cast<int>(ph.size() / 100));
}

class SinePositions : public ::testing::TestWithParam<OscillatorCase> {};

TEST_P(SinePositions, DecideTheLibrarysDouble) {
  const OscillatorCase& c = GetParam();
  const auto ph = phases();
  // The bound the chorus and flanger give for these settings.
  const double bound =
      2 * (c.swing * (approx::kSineError + 0x1p-50) / 2 + (c.minDelay + c.swing + 1) * 0x1p-51);
  std::vector<double> pos(ph.size());
  const int open = sinePositions(ph.data(), static_cast<int>(ph.size()), c.offset, c.w, c.minDelay,
                                 c.swing, bound, pos.data());
  int counted = 0;
  for (std::size_t k = 0; k < ph.size(); ++k) {
    if (std::isnan(pos[k])) {
      ++counted;
      continue;
    }
    const double d =
        std::max(1.0, c.minDelay + c.swing * (oscillatorSine(ph[k] + c.offset) + 1) / 2);
    ASSERT_EQ(pos[k], (c.w + static_cast<double>(k)) - d) << "phase " << ph[k];
  }
  EXPECT_EQ(open, counted);
  EXPECT_LE(open, c.open * static_cast<double>(ph.size()));
}

const OscillatorCase kOscillators[] = {
    {"chorus_start", 0.0, 1 << 20, 176.4, 105.84, 0.01},
    {"chorus_widest_half_turn", -0.5, 1 << 20, 960, 1920, 0.1},
    {"flanger_quarter_turn_late", 0.25, 1e9, 132.3, 135.828, 0.01},
    {"flanger_shortest", -0.25, 3e7, 0, 0.5, 0.01},
};
INSTANTIATE_TEST_SUITE_P(Block, SinePositions, ::testing::ValuesIn(kOscillators),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvora::fx
