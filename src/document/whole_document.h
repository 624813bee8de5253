#pragma once
// What the whole-document commands share: which words they process and how much work lies
// between two looks at the clock.

#include <algorithm>
#include <cstdint>

#include "core/document.h"

namespace kelvora::document {

// Words between two calls of the pacer: a fraction of a millisecond of work.
inline constexpr std::int64_t kBlockWords = 16384;

// Words 0..lastWord that the store holds, and of those only the audio when its extent is known:
// the silent rest of a loaded file's store is not part of the document's sound.
inline std::int64_t processedWords(const Document& doc) {
  std::int64_t count = std::min<std::int64_t>(doc.lastWord + 1, doc.samples.upper() + 1);
  if (doc.audioBytes > 0) count = std::min(count, doc.audioWords());
  return std::max<std::int64_t>(count, 0);
}

}  // namespace kelvora::document
