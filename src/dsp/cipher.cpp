#include "dsp/cipher.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/numeric.h"
#include "document/command_frame.h"
#include "document/whole_document.h"
#include "platform/paced_yield.h"

namespace kelvora::dsp {

namespace {

constexpr float kSmallestDivisor = 0.00002f;  // below it a value was scaled to about nothing

// The number typed, or nothing when the box was left empty or cancelled. The generator is reset
// before the question so a cancelled command leaves it as any other command would.
std::optional<double> askCipher(platform::Services& services, platform::Random& random,
                                const char* prompt) {
  random.draw(-1);
  const std::optional<std::string> text = services.prompts.input(prompt, kCipherTitle, "");
  if (!text || text->empty()) return std::nullopt;
  return valueOfText(*text);
}

// Encrypt's steps that need no other word: negate where r >= 0.5, scale by r (both as 32-bit
// floats), round, and keep -32768 out. Cloned for AVX2: with the fold taken out, this vectorises.
KELVORA_AVX2_CLONE void scaleWords(const std::int16_t* __restrict w, const float* __restrict r,
                                   std::int32_t* __restrict e, std::int64_t n) {
  for (std::int64_t k = 0; k < n; ++k) {
    const int x = w[k];
    const bool negated = (r[k] >= 0.5f) & (x != -32768);
    const int v = negated ? -x : x;
    const float product = r[k] * static_cast<float>(v);
    e[k] = std::max(static_cast<int>(roundHalfEvenInline(product)), -32767);
  }
}

// Decrypt of `n` words. `c` holds the scrambled word before them (0 before the first word of
// all) and then the n scrambled words, so every word is unfolded by its own predecessor and the
// loop carries nothing: it vectorises, and the selects below replace the branches.
KELVORA_AVX2_CLONE void unscrambleWords(const std::int16_t* __restrict c, const float* __restrict r,
                                        std::int16_t* __restrict out, std::int64_t n) {
  for (std::int64_t k = 0; k < n; ++k) {
    const int unfolded = fold(c[k + 1], c[k]);
    // A value at or below the smallest divisor keeps the word.
    const bool kept = r[k] <= kSmallestDivisor;
    const double x = r[k] >= 0.5f ? -unfolded : unfolded;
    const double q = roundHalfEvenInline(x / (kept ? 1.0 : static_cast<double>(r[k])));
    out[k] = static_cast<std::int16_t>(std::min(std::max(q, -32767.0), 32767.0));
  }
}

// Runs `block(words, r, n)` over the words in order, blocks of them in place with the block's
// values of the generator seeded with the cipher. Playback stops first: a playing buffer reads
// the store this changes.
template <class Block>
void overWords(AppState& state, platform::Services& services, platform::Random& random,
               double cipher, Block&& block) {
  const WaitPanelGuard frame = document::beginDocumentCommand(state, services);
  random.seed(cipher);
  Document& doc = state.doc;
  std::int16_t* w = doc.samples.data();
  platform::PacedYield pace(services.loop);
  std::vector<float> r(static_cast<std::size_t>(document::kBlockWords));
  platform::inPacedBlocks(document::processedWords(doc), document::kBlockWords, pace,
                          [&](std::int64_t begin, std::int64_t end) {
                            const std::int64_t n = end - begin;
                            random.fill(r.data(), static_cast<std::size_t>(n));
                            block(w + begin, r.data(), n);
                          });
  doc.modified = true;
  state.texts.caption = nameCaption(doc.docName);
}

}  // namespace

CipherResult encrypt(AppState& state, platform::Services& services, platform::Random& random) {
  if (state.doc.bitsPerSample != 16) {
    services.prompts.message(kOnly16BitEncrypted);
    return CipherResult::Refused;
  }
  const std::optional<double> cipher = askCipher(services, random, kEncryptPrompt);
  if (!cipher) return CipherResult::Cancelled;
  std::vector<std::int32_t> scaled(static_cast<std::size_t>(document::kBlockWords));
  std::int32_t prev = 0;
  overWords(state, services, random, *cipher, [&](std::int16_t* w, const float* r, std::int64_t n) {
    scaleWords(w, r, scaled.data(), n);
    // The fold is the one step that waits for the word before.
    for (std::int64_t k = 0; k < n; ++k) {
      prev = fold(scaled[k], prev);
      w[k] = static_cast<std::int16_t>(prev);
    }
  });
  return CipherResult::Done;
}

CipherResult decrypt(AppState& state, platform::Services& services, platform::Random& random) {
  const std::optional<double> cipher = askCipher(services, random, kDecryptPrompt);
  if (!cipher) return CipherResult::Cancelled;
  // The scrambled words of the block with the one before them, as the block is changed in place.
  std::vector<std::int16_t> scrambled(static_cast<std::size_t>(document::kBlockWords) + 1, 0);
  overWords(state, services, random, *cipher, [&](std::int16_t* w, const float* r, std::int64_t n) {
    std::copy(w, w + n, scrambled.begin() + 1);
    unscrambleWords(scrambled.data(), r, w, n);
    scrambled[0] = scrambled[static_cast<std::size_t>(n)];
  });
  return CipherResult::Done;
}

}  // namespace kelvora::dsp
