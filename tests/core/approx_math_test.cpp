// The inline sine and exponential against the library's, within their stated bounds over the
// ranges their callers use, and the tests that say when a value decides a rounded result.

#include "core/approx_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace kelvora {
namespace {

struct Range {
  const char* name;
  double low, high;
};

TEST(ApproxMath, SineStaysWithinItsBoundOfTheLibrarys) {
  // An oscillator's phase, the generator's arguments of up to 10 minutes at 192000 Hz, and
  // whole multiples of π/2 where the reduction cancels most.
  const Range ranges[] = {{"one turn", 0, 2 * M_PI},
                          {"negative", -50, 0},
                          {"thousands", 0, 1e4},
                          {"generator", 1e7, 3e8},
                          {"widest", 3.9e8, approx::kSineRange}};
  std::mt19937_64 rng(1);
  for (const auto& r : ranges) {
    std::uniform_real_distribution<double> u(r.low, r.high);
    double worst = 0;
    for (int k = 0; k < 400000; ++k) {
      const double x = u(rng);
      worst = std::max(worst, std::abs(approx::sine(x) - std::sin(x)));
    }
    EXPECT_LT(worst, approx::kSineError / 2) << r.name;
  }
  double worst = 0;
  for (double n = 0; n < 2e8; n = n * 1.37 + 1) {
    const double x = n * (M_PI / 2);
    worst = std::max(worst, std::abs(approx::sine(x) - std::sin(x)));
  }
  EXPECT_LT(worst, approx::kSineError / 2);
  EXPECT_EQ(approx::sine(0.0), 0.0);
}

TEST(ApproxMath, ExpStaysWithinItsRelativeBoundOfTheLibrarys) {
  std::mt19937_64 rng(2);
  for (const double reach : {1.0, 10.0, 700.0}) {
    std::uniform_real_distribution<double> u(-reach, reach);
    double worst = 0;
    for (int k = 0; k < 400000; ++k) {
      const double x = u(rng);
      worst = std::max(worst, std::abs(approx::exp(x) / std::exp(x) - 1));
    }
    EXPECT_LT(worst, approx::kExpRelativeError / 2) << reach;
  }
}

TEST(ApproxMath, DecidesWholeOnlyAwayFromHalves) {
  EXPECT_TRUE(approx::decidesWhole(10.2, 1e-9));
  EXPECT_TRUE(approx::decidesWhole(-3.0, 0.4));
  EXPECT_FALSE(approx::decidesWhole(2.5, 1e-12));
  EXPECT_FALSE(approx::decidesWhole(2.4999999999, 1e-9));
  EXPECT_FALSE(approx::decidesWhole(-7.5000000001, 1e-9));
  EXPECT_TRUE(approx::decidesWhole(-7.5001, 1e-9));
}

TEST(ApproxMath, DecidesFloatOnlyAwayFromItsRoundingPoints) {
  // Halfway between 1 and the next float, and a little off it.
  const double step = std::ldexp(1.0, -23);
  EXPECT_FALSE(approx::decidesFloat(1 + step / 2, 1e-20));
  EXPECT_TRUE(approx::decidesFloat(1 + step / 8, 1e-12));
  EXPECT_FALSE(approx::decidesFloat(1 + step / 8, step / 2));
  EXPECT_TRUE(approx::decidesFloat(1 - step / 32, step / 16));  // below 1 floats are closer
  EXPECT_FALSE(approx::decidesFloat(1 - step / 32, step / 4));
  EXPECT_TRUE(approx::decidesFloat(0.3, 1e-15));
  EXPECT_TRUE(approx::decidesFloat(-1e-30, 1e-50));
  EXPECT_FALSE(approx::decidesFloat(0.0, 1e-300));  // no spacing to keep clear of
  // Whatever it decides holds for every value within the bound.
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-2, 2);
  for (int k = 0; k < 200000; ++k) {
    const double x = u(rng);
    const double bound = 1e-9 * std::abs(x);
    if (!approx::decidesFloat(x, bound)) continue;
    ASSERT_EQ(static_cast<float>(x + bound), static_cast<float>(x)) << x;
    ASSERT_EQ(static_cast<float>(x - bound), static_cast<float>(x)) << x;
  }
}

TEST(ApproxMath, DecidesDoubleFromTheSumsExactError) {
  std::mt19937_64 rng(4);
  std::uniform_real_distribution<double> u(0, 3000);
  int decided = 0;
  for (int k = 0; k < 200000; ++k) {
    const double a = 1048576 + k, b = -u(rng);
    const double s = a + b;
    const double error = (a - s) + b;  // exact: |a| >= |b|
    const double bound = 1e-12;
    if (!approx::decidesDouble(s, error, bound)) continue;
    ++decided;
    ASSERT_EQ(a + (b + bound / 2), s);  // b + bound / 2 itself rounds by far less
    ASSERT_EQ(a + (b - bound / 2), s);
  }
  EXPECT_GT(decided, 190000);
  // Just below a power of two the spacing halves.
  EXPECT_FALSE(approx::decidesDouble(1048576.0, -0x1p-35, 0x1p-35));
  EXPECT_TRUE(approx::decidesDouble(1048576.0, 0x1p-35, 0x1p-35));
}

TEST(ApproxMath, UlpIsTheSpacingOfDoubles) {
  for (const double x : {1.0, 1.5, 3.0, 1e6, 1048576.0 - 0.5, 0.1})
    EXPECT_EQ(approx::ulp(x), std::nextafter(x, 2 * x + 1) - x) << x;
}

}  // namespace
}  // namespace kelvora
