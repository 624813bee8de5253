// The inline block functions against the library: every value they decide is the float the
// library's own value gives, over the ranges the effects feed them, and they leave few open.

#include "fx/block_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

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

}  // namespace
}  // namespace kelvora::fx
