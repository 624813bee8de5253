#pragma once
// What the whole-document commands share: which words they process and how much work lies
// between two looks at the clock.

#include <algorithm>
#include <cstdint>

#include "core/document.h"

namespace kelvora::dsp {

// Words between two calls of the pacer: a fraction of a millisecond of work.
inline constexpr std::int64_t kBlockWords = 16384;

// Words 0..lastWord that the store holds, and of those only the audio when its extent is known:
// the silent rest of a loaded file's store is not part of the document's sound.
inline std::int64_t processedWords(const Document& doc) {
  std::int64_t count = std::min<std::int64_t>(doc.lastWord + 1, doc.samples.upper() + 1);
  if (doc.audioBytes > 0) count = std::min(count, doc.audioWords());
  return std::max<std::int64_t>(count, 0);
}

// Round to nearest, ties to even, of a value well inside +-2^51, inline: adding and taking away
// 1.5 x 2^52 leaves no fraction bits, so the addition itself rounds, under the one rounding mode
// the program uses. The library's nearbyint is a call per sample in the hottest loops.
inline double roundEvenInline(double x) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 x 2^52
  return (x + kShift) - kShift;
}

}  // namespace kelvora::dsp
