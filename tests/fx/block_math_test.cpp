// The inline block functions against the library: every value they decide is the one the
// library's own value gives (the same float, or for read positions the same double), over the
// ranges the effects feed them, and they leave few open.

#include "fx/block_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/approx_math.h"

namespace kelvora::fx {
namespace {

std::vector<double> draw(double low, double high, int count) {
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> u(low, high);
  std::vector<double> v(static_cast<std::size_t>(count));
  for (auto& x : v) x = u(rng);
  return v;
}

// `got` as a block function gave it for `args`, `open` of them left open (NaN): each decided
// value must equal library(k), and at most `share` of them may be open.
template <class Library>
void expectDecided(const std::vector<double>& args, const std::vector<double>& got, int open,
                   double share, Library library) {
  int counted = 0;
  for (std::size_t k = 0; k < got.size(); ++k) {
    if (std::isnan(got[k])) {
      ++counted;
      continue;
    }
    ASSERT_EQ(got[k], library(k)) << "at " << args[k];
  }
  EXPECT_EQ(open, counted);
  EXPECT_LE(open, share * static_cast<double>(got.size())) << "left open";
}

struct Sweep {
  const char* name;
  double low, high;  // the arguments, drawn uniformly
  double norm;       // tanhTimes's factor (unused by decibelGains)
  double open;       // the largest share the functions may leave to the library
};

void PrintTo(const Sweep& s, std::ostream* os) {
  *os << s.name;
}

// The block's values are compared as the floats they decide.
std::vector<double> asFloats(std::vector<double> v) {
  for (auto& x : v)
    if (!std::isnan(x)) x = static_cast<float>(x);
  return v;
}

class TanhTimes : public ::testing::TestWithParam<Sweep> {};

TEST_P(TanhTimes, DecidesTheLibrarysFloat) {
  const Sweep& s = GetParam();
  const auto z = draw(s.low, s.high, 200000);
  std::vector<double> y(z.size());
  const int open = tanhTimes(z.data(), static_cast<int>(z.size()), s.norm, y.data());
  expectDecided(z, asFloats(y), open, s.open,
                [&](std::size_t k) { return static_cast<float>(std::tanh(z[k]) * s.norm); });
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
  const auto db = draw(s.low, s.high, 200000);
  std::vector<double> g(db.size());
  const int open = decibelGains(db.data(), static_cast<int>(db.size()), g.data());
  expectDecided(db, asFloats(g), open, s.open,
                [&](std::size_t k) { return static_cast<float>(std::pow(10.0, db[k] / 20)); });
}

const Sweep kDecibels[] = {
    {"compressor_range", -160, 60, 0, 0.01},
    {"near_unity", -0.01, 0.01, 0, 0.01},
};
INSTANTIATE_TEST_SUITE_P(Block, DecibelGains, ::testing::ValuesIn(kDecibels),
                         [](const auto& info) { return std::string(info.param.name); });

// Phases across the cycle and its quarter points, where the sine's rounding is tightest.
std::vector<double> phases() {
  auto v = draw(0, 1, 100000);
  for (const double q : {0.0, 0.25, 0.5, 0.75}) v.push_back(q);
  return v;
}

TEST(OscillatorBlocks, SineLevelsDecideTheLibrarysFloat) {
  const auto ph = phases();
  std::vector<double> levels(ph.size());
  const int open = sineLevels(ph.data(), static_cast<int>(ph.size()), levels.data());
  expectDecided(ph, asFloats(levels), open, 0.01,
                [&](std::size_t k) { return static_cast<float>((oscillatorSine(ph[k]) + 1) / 2); });
}

// The chorus's and flanger's settings, with the offsets the right channel takes, at write
// positions early and late in a long stream.
struct OscillatorCase {
  const char* name;
  double offset, w, minDelay, swing;
  double open;  // the largest share left to the library
};

void PrintTo(const OscillatorCase& c, std::ostream* os) {
  *os << c.name;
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
  expectDecided(ph, pos, open, c.open, [&](std::size_t k) {
    const double d =
        std::max(1.0, c.minDelay + c.swing * (oscillatorSine(ph[k] + c.offset) + 1) / 2);
    return (c.w + static_cast<double>(k)) - d;
  });
}

const OscillatorCase kOscillators[] = {
    {"chorus_start", 0.0, 1 << 20, 176.4, 105.84, 0.01},
    // The widest sweep at 192 kHz early in a stream leaves more to the library.
    {"chorus_widest_half_turn", -0.5, 1 << 20, 960, 1920, 0.1},
    {"flanger_quarter_turn_late", 0.25, 1e9, 132.3, 135.828, 0.01},
    {"flanger_shortest", -0.25, 3e7, 0, 0.5, 0.01},
};
INSTANTIATE_TEST_SUITE_P(Block, SinePositions, ::testing::ValuesIn(kOscillators),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvora::fx
