// The periodic sine table: its period, its values against the library's sine of the classic
// argument at words across ten minutes (within the bound it states), and the settings it
// declines.

#include "generator/periodic_sine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "core/numeric.h"

namespace kelvora::generator {
namespace {

constexpr double kPi = 3.14159265358979;

// The sine of word i as the classic formula evaluates it.
double classic(float frequency, double rate, std::int64_t i) {
  return std::sin(kPi * frequency * static_cast<double>(i) / rate);
}

struct PeriodCase {
  const char* name;
  float frequency;
  double rate;
  std::int64_t period;  // frames
};

void PrintTo(const PeriodCase& c, std::ostream* os) {
  *os << c.name;
}

class PeriodicSineCase : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodicSineCase, HasThePeriodAndStaysWithinItsBoundOverTenMinutes) {
  const PeriodCase& c = GetParam();
  for (const std::int64_t start : {0, 1}) {
    const auto sine = PeriodicSine::make(kPi, c.frequency, c.rate, start);
    ASSERT_TRUE(sine.has_value()) << "start " << start;
    EXPECT_EQ(sine->period(), c.period);
    const auto frames = static_cast<std::int64_t>(600 * c.rate);
    const double lastBound = sine->bound(start + 2 * (frames - 1));
    // Tight enough that the table decides all but a rare word: at full amplitude the classic
    // word can lie within 0.03 of the table's only.
    EXPECT_LT(lastBound, 1e-6);
    double worst = 0;
    for (std::int64_t j = 0; j < frames; j += 9973) {  // a prime stride visits every residue
      const std::int64_t i = start + 2 * j;
      const double gap = std::abs(sine->value(j % c.period) - classic(c.frequency, c.rate, i));
      ASSERT_LE(gap, sine->bound(i)) << "frame " << j;
      worst = std::max(worst, gap);
    }
    // The bound is not idle: the classic argument's rounding does show over ten minutes.
    EXPECT_GT(worst, lastBound / 100);
  }
}

// clang-format off
const PeriodCase kPeriods[] = {
    {"f1000_48000", 1000, 48000, 48},
    {"f1000_44100", 1000, 44100, 441},
    {"f823_44100", 823, 44100, 44100},
    {"f27_5_8000", 27.5f, 8000, 3200},
    {"f30000_192000", 30000, 192000, 32},
    {"f10_25_1000", 10.25f, 1000, 4000},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Settings, PeriodicSineCase, ::testing::ValuesIn(kPeriods),
                         [](const ::testing::TestParamInfo<PeriodCase>& info) {
                           return std::string(info.param.name);
                         });

struct DeclinedCase {
  const char* name;
  float frequency;
  double rate;
  std::int64_t maxPeriod;
};

TEST(PeriodicSine, DeclinesLongPeriodsAndUnusableSettings) {
  const DeclinedCase cases[] = {
      {"period over the limit", 439.99f, 22050, PeriodicSine::kMaxPeriod},
      {"period over a caller's limit", 1000, 44100, 440},
      {"zero frequency", 0, 44100, PeriodicSine::kMaxPeriod},
      {"negative frequency", -1000, 44100, PeriodicSine::kMaxPeriod},
      {"fractional rate", 1000, 44100.5, PeriodicSine::kMaxPeriod},
      {"nan frequency", std::nanf(""), 44100, PeriodicSine::kMaxPeriod},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(PeriodicSine::make(kPi, c.frequency, c.rate, 0, c.maxPeriod).has_value())
        << c.name;
}

// At 823 Hz and 44100 Hz the exactly reduced sine and the classic argument round to different
// words near the end of ten minutes: the classic argument has drifted by about 4e-9 radians.
// Create keeps the classic word there; this pins the word and that the two do differ.
TEST(PeriodicSine, NamesAWordWhereTheExactReductionDiffersFromTheClassicArgument) {
  const std::int64_t i = 52148472;  // a left word, 591 s in
  const auto sine = PeriodicSine::make(kPi, 823, 44100, 0);
  ASSERT_TRUE(sine.has_value());
  const double reduced = sine->value((i / 2) % sine->period());
  EXPECT_EQ(roundHalfEven(30000 * reduced), -27023);
  EXPECT_EQ(roundHalfEven(30000 * classic(823, 44100, i)), -27024);
}

}  // namespace
}  // namespace kelvora::generator
