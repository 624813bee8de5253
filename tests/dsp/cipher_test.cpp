// The waveform cipher: the fold, silence staying silent, the round trip within the precision the
// scaling leaves, a wrong number leaving noise, and the refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "dsp/cipher.h"
#include "edit/edit_fixture.h"

namespace kelvora::dsp {
namespace {

using testing::Words;

TEST(Fold, MapsBySignOfTheSampleBefore) {
  struct Row {
    int e, prev, folded;
  };
  const Row rows[] = {
      {0, 1, 32767},   {100, 5, 32667},   {-100, 5, -100},   {-100, 0, -32667}, {-1, -2999, -32766},
      {-1, -3000, -1}, {100, 0, 100},     {100, -3000, 100}, {-32767, -10, 0},  {0, 0, 0},
      {32767, 1, 0},   {5, 32767, 32762}, {5, -32768, 5},    {-5, -32768, -5},  {-5, 32767, -5},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(fold(r.e, r.prev), r.folded) << r.e << " after " << r.prev;
    if (r.e != -32767) {
      EXPECT_EQ(fold(fold(r.e, r.prev), r.prev), r.e) << "its own inverse";
    }
  }
}

class Cipher : public testing::EditTest {
 protected:
  Words noise(std::size_t n, int range, unsigned seed = 3) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> d(-range, range);
    Words w(n);
    for (auto& x : w) x = static_cast<std::int16_t>(d(gen));
    return w;
  }
  CipherResult encryptWith(const std::string& number) {
    prompts.enter(number);
    return encrypt(state, services, random);
  }
  CipherResult decryptWith(const std::string& number) {
    prompts.enter(number);
    return decrypt(state, services, random);
  }
  platform::Random random;
};

// The rule word by word, as plainly as it reads: the commands work in blocks and vectorise, and
// must give exactly these words (a scrambled file only comes back with the very same sequence).
Words encryptedByTheRule(const Words& in, double cipher) {
  platform::Random draws;
  draws.seed(cipher);
  Words out;
  int prev = 0;
  for (const std::int16_t w : in) {
    const float r = draws.draw();
    const int v = r >= 0.5f && w != -32768 ? -w : w;
    int e = static_cast<int>(std::nearbyint(r * static_cast<float>(v)));
    if (e == -32768) e = -32767;
    prev = fold(e, prev);
    out.push_back(static_cast<std::int16_t>(prev));
  }
  return out;
}

Words decryptedByTheRule(const Words& in, double cipher) {
  platform::Random draws;
  draws.seed(cipher);
  Words out;
  int prev = 0;
  for (const std::int16_t c : in) {
    double x = fold(c, prev);
    const float r = draws.draw();
    if (r > 0.00002f && r < 0.5f) x = std::nearbyint(x / r);
    if (r >= 0.5f) x = std::nearbyint(-x / r);
    out.push_back(static_cast<std::int16_t>(std::clamp(x, -32767.0, 32767.0)));
    prev = c;
  }
  return out;
}

// Over several blocks and a part block, on noise over the whole range (-32768 included), and
// decrypt also of words no encrypt made.
TEST_F(Cipher, GivesExactlyTheWordsOfTheRuleAcrossBlocks) {
  Words loud = noise(40001, 32767);
  loud[7] = -32768;
  loud[20000] = 32767;
  for (const double number : {1.0, 4711.0, 16000000.0}) {
    const std::string text = std::to_string(static_cast<long>(number));
    load(16, 1, loud);
    ASSERT_EQ(encryptWith(text), CipherResult::Done);
    const Words scrambled = encryptedByTheRule(loud, number);
    ASSERT_EQ(store(), scrambled) << number;
    ASSERT_EQ(decryptWith(text), CipherResult::Done);
    EXPECT_EQ(store(), decryptedByTheRule(scrambled, number)) << number;

    load(16, 1, loud);
    ASSERT_EQ(decryptWith(text), CipherResult::Done);
    EXPECT_EQ(store(), decryptedByTheRule(loud, number)) << number;
  }
}

TEST_F(Cipher, SilenceStaysSilent) {
  load(16, 2, Words(5000, 0));
  ASSERT_EQ(encryptWith("4711"), CipherResult::Done);
  EXPECT_EQ(store(), Words(5000, 0));
}

// Each sample comes back within 0.5 / r of itself (r the value drawn for it), plus the half of
// the last rounding and the float product's own rounding (0.001 at most, magnified by 1 / r);
// values at or below 0.00002 keep nothing to restore.
TEST_F(Cipher, DecryptWithTheSameNumberRestoresWithinTheScalingsPrecision) {
  for (const std::string number : {"1", "12345", "16000000", "2.5"}) {
    const Words before = noise(20000, 30000);
    load(16, 2, before);
    ASSERT_EQ(encryptWith(number), CipherResult::Done);
    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) changed += state.doc.samples[i] != before[i];
    EXPECT_GT(changed, 19000) << "scrambled, " << number;
    ASSERT_EQ(decryptWith(number), CipherResult::Done);

    platform::Random draws;
    draws.seed(std::strtod(number.c_str(), nullptr));
    int checked = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
      const float r = draws.draw();
      if (r <= 0.00002f) continue;
      EXPECT_LE(std::abs(state.doc.samples[i] - before[i]), 0.501 / r + 0.5)
          << "word " << i << ", r " << r << ", cipher " << number;
      ++checked;
    }
    EXPECT_GT(checked, 19900);
  }
}

TEST_F(Cipher, AnotherNumberLeavesNoise) {
  const Words before = noise(20000, 1000);
  load(16, 2, before);
  ASSERT_EQ(encryptWith("777"), CipherResult::Done);
  ASSERT_EQ(decryptWith("778"), CipherResult::Done);
  // Noise louder than the signal itself (whose mean size is 500).
  double meanError = 0;
  for (std::size_t i = 0; i < before.size(); ++i)
    meanError += std::abs(state.doc.samples[i] - before[i]);
  EXPECT_GT(meanError / before.size(), 1000);
}

TEST_F(Cipher, MarksTheDocumentAndNamesItInTheCaption) {
  load(16, 1, noise(100, 100));
  state.doc.docName = "song.wav";
  int stops = 0;
  services.stopPlayback = [&] { ++stops; };
  ASSERT_EQ(encryptWith("9"), CipherResult::Done);
  EXPECT_EQ(state.texts.caption, "Kelvora  | song.wav");
  EXPECT_TRUE(state.doc.modified);
  EXPECT_EQ(stops, 1) << "a playing buffer must not read the store while it changes";
  ASSERT_EQ(prompts.shown().size(), 1u);
  EXPECT_EQ(prompts.shown()[0].text, kEncryptPrompt);
  EXPECT_EQ(prompts.shown()[0].title, kCipherTitle);
}

TEST_F(Cipher, EncryptRefusesEightBitAndAnEmptyAnswerChangesNothing) {
  const Words before = noise(100, 100);
  load(8, 2, before);
  EXPECT_EQ(encrypt(state, services, random), CipherResult::Refused);
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{kOnly16BitEncrypted});
  EXPECT_EQ(store(), before);

  state.doc.bitsPerSample = 16;
  EXPECT_EQ(encryptWith(""), CipherResult::Cancelled);
  prompts.enter(std::nullopt);
  EXPECT_EQ(decrypt(state, services, random), CipherResult::Cancelled);
  EXPECT_EQ(store(), before);
  EXPECT_FALSE(state.doc.modified);
}

// Decrypt has no format check: an 8-bit document's words are taken as 16-bit samples.
TEST_F(Cipher, DecryptRunsOnEightBit) {
  load(8, 2, noise(100, 30000));
  const Words before = store();
  EXPECT_EQ(decryptWith("5"), CipherResult::Done);
  EXPECT_NE(store(), before);
}

}  // namespace
}  // namespace kelvora::dsp
