// The platform's pseudo-random generator against a reference implementation of its documented
// algorithm in Python, run at test time, and the properties its callers rely on.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/random.h"

namespace kelvora::platform {
namespace {

// The algorithm as platform/random.h documents it, written again from that text.
constexpr const char* kReference = R"(
import struct, sys
M = (1 << 64) - 1
def mix(z):
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & M
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M
    return z ^ (z >> 31)
def bits(x):
    if x != x: return 0x7FF8000000000000
    if x == 0: return 0
    return struct.unpack('<Q', struct.pack('<d', x))[0]
for arg in sys.argv[1:]:
    s = mix(bits(float(arg)))
    out = []
    for _ in range(12):
        s = (s + 0x9E3779B97F4A7C15) & M
        out.append(str(mix(s) >> 40))
    print(' '.join(out))
)";

// The first twelve values after each seed, as multiples of 2^-24, computed by the reference.
std::vector<std::vector<long>> referenceSequences(const std::vector<std::string>& seeds) {
  std::string cmd = "python3 -c \"$KELVORA_RANDOM_REFERENCE\"";
  for (const auto& s : seeds) cmd += " " + s;
  setenv("KELVORA_RANDOM_REFERENCE", kReference, 1);
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return {};
  std::string text;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p) != nullptr) text += buf;
  pclose(p);
  std::vector<std::vector<long>> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream values(line);
    out.emplace_back();
    long v = 0;
    while (values >> v) out.back().push_back(v);
  }
  return out;
}

long inSteps(float value) {
  return static_cast<long>(value * 16777216.0f);
}

TEST(GeneratorRandom, SeededSequencesMatchTheReference) {
  const std::vector<double> seeds = {0, 1, 2, -1, 123456.789, 16000000, 1e-300, -7.25e12};
  std::vector<std::string> args;
  for (double s : seeds) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", s);
    args.emplace_back(buf);
  }
  const auto expected = referenceSequences(args);
  ASSERT_EQ(expected.size(), seeds.size()) << "python3 did not run the reference";
  for (std::size_t k = 0; k < seeds.size(); ++k) {
    Random random;
    random.seed(seeds[k]);
    std::vector<long> got;
    for (int i = 0; i < 12; ++i) got.push_back(inSteps(random.draw()));
    EXPECT_EQ(got, expected[k]) << "seed " << args[k];
  }
}

TEST(GeneratorRandom, StartsAsIfSeededWithZero) {
  Random fresh, seeded;
  seeded.seed(12345);
  seeded.seed(0);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(fresh.draw(), seeded.draw());
  Random minusZero;
  minusZero.seed(-0.0);
  Random zero;
  for (int i = 0; i < 10; ++i) ASSERT_EQ(minusZero.draw(), zero.draw());
}

// A block filled at once continues the sequence exactly where single draws leave it, and single
// draws continue after the block.
TEST(GeneratorRandom, FillGivesTheValuesThatDrawsWould) {
  Random drawn, filled;
  drawn.seed(8675309);
  filled.seed(8675309);
  std::vector<float> block(1000);
  for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{999}}) {
    ASSERT_EQ(filled.draw(), drawn.draw());
    filled.fill(block.data(), n);
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(block[i], drawn.draw()) << n << " " << i;
  }
  EXPECT_EQ(filled.draw(), drawn.draw());
}

TEST(GeneratorRandom, NegativeArgumentResets) {
  Random a, b;
  for (int i = 0; i < 57; ++i) a.draw();
  // Wherever a sequence stands, the same negative argument gives the same value and sequence.
  const float first = a.draw(-1);
  EXPECT_EQ(first, b.draw(-1));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.draw(), b.draw());
  EXPECT_EQ(a.draw(-1), first);
  // The reset is the seed's first value.
  Random c;
  c.seed(-1);
  EXPECT_EQ(c.draw(), first);
  // A different negative argument gives a different sequence.
  EXPECT_NE(a.draw(-2), first);
}

// The cipher resets and then seeds. What it draws must be the seed's own sequence whatever came
// before: other draws (NOISE) and other reset arguments leave other states behind.
TEST(GeneratorRandom, ResetThenSeedGivesTheSeedsOwnSequence) {
  const auto expected = referenceSequences({"4711"});
  ASSERT_EQ(expected.size(), 1u) << "python3 did not run the reference";
  for (const double reset : {-1.0, -2.5}) {
    for (const int drawnBefore : {0, 1000}) {
      Random random;
      for (int i = 0; i < drawnBefore; ++i) random.draw();
      random.draw(reset);
      random.seed(4711);
      std::vector<long> got;
      for (int i = 0; i < 12; ++i) got.push_back(inSteps(random.draw()));
      EXPECT_EQ(got, expected[0]) << "reset " << reset << " after " << drawnBefore << " draws";
    }
  }
}

TEST(GeneratorRandom, ValuesAreUniformInZeroToOne) {
  Random random;
  random.seed(99);
  constexpr int kDraws = 1'000'000;
  constexpr int kBins = 16;
  int counts[kBins] = {};
  double sum = 0;
  for (int i = 0; i < kDraws; ++i) {
    const float r = random.draw();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    sum += r;
    ++counts[static_cast<int>(r * kBins)];
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.002);
  // Chi-square with 15 degrees of freedom; 37.7 is its 0.1 % point.
  double chi2 = 0;
  for (int c : counts) {
    const double e = static_cast<double>(kDraws) / kBins;
    chi2 += (c - e) * (c - e) / e;
  }
  EXPECT_LT(chi2, 37.7);
}

}  // namespace
}  // namespace kelvora::platform
