#include "dsp/cipher.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/numeric.h"
#include "dsp/whole_document.h"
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

// Runs `step(word, r)` over the words in order with one value of the generator each. Playback
// stops first: a playing buffer reads the store this changes.
template <class Step>
void overWords(AppState& state, platform::Services& services, platform::Random& random,
               double cipher, Step&& step) {
  const WaitPanelGuard frame = platform::beginDocumentCommand(state, services);
  random.seed(cipher);
  Document& doc = state.doc;
  std::int16_t* w = doc.samples.data();
  platform::PacedYield pace(services.loop);
  // The block's values are drawn first, so the arithmetic loop makes no call.
  std::vector<float> r(static_cast<std::size_t>(kBlockWords));
  platform::inPacedBlocks(processedWords(doc), kBlockWords, pace,
                          [&](std::int64_t begin, std::int64_t end) {
                            const std::int64_t n = end - begin;
                            random.fill(r.data(), static_cast<std::size_t>(n));
                            std::int16_t* b = w + begin;
                            for (std::int64_t k = 0; k < n; ++k)
                              b[k] = static_cast<std::int16_t>(step(b[k], r[k]));
                          });
  doc.modified = true;
  state.texts.caption = "Kelvora  | " + doc.docName;
}

}  // namespace

CipherResult encrypt(AppState& state, platform::Services& services, platform::Random& random) {
  if (state.doc.bitsPerSample != 16) {
    services.prompts.message(kOnly16BitEncrypted);
    return CipherResult::Refused;
  }
  const std::optional<double> cipher = askCipher(services, random, kEncryptPrompt);
  if (!cipher) return CipherResult::Cancelled;
  std::int32_t prev = 0;
  overWords(state, services, random, *cipher, [&prev](int w, float r) {
    const int v = r >= 0.5f && w != -32768 ? -w : w;
    const float product = r * static_cast<float>(v);
    const int e = std::max(static_cast<int>(roundHalfEvenInline(product)), -32767);
    prev = fold(e, prev);
    return prev;
  });
  return CipherResult::Done;
}

CipherResult decrypt(AppState& state, platform::Services& services, platform::Random& random) {
  const std::optional<double> cipher = askCipher(services, random, kDecryptPrompt);
  if (!cipher) return CipherResult::Cancelled;
  std::int32_t prev = 0;
  overWords(state, services, random, *cipher, [&prev](int c, float r) {
    const int unfolded = fold(c, prev);
    prev = c;
    // Selects throughout, no branch: a value at or below the smallest divisor keeps the word.
    const bool kept = r <= kSmallestDivisor;
    const double x = r >= 0.5f ? -unfolded : unfolded;
    const double q = roundHalfEvenInline(x / (kept ? 1.0 : static_cast<double>(r)));
    return kept ? unfolded : static_cast<int>(std::min(std::max(q, -32767.0), 32767.0));
  });
  return CipherResult::Done;
}

}  // namespace kelvora::dsp
