#include "edit/extent.h"

#include <algorithm>
#include <cstring>

namespace kelvora::edit {

namespace {

// An erased or new store is larger than `lastWord` says; a command that changes the length works
// on words 0..lastWord, the document's words, and the store then holds exactly those.
void fitStore(Document& doc) {
  if (doc.samples.empty()) doc.samples.dimension(0);
  doc.lastWord = std::clamp<std::int64_t>(doc.lastWord, 0, doc.samples.upper());
  if (doc.samples.upper() != doc.lastWord) doc.samples.resize(doc.lastWord);
}

}  // namespace

void removeWords(Document& doc, std::int64_t at, std::int64_t count) {
  fitStore(doc);
  const std::int64_t size = doc.samples.upper() + 1;
  at = std::clamp<std::int64_t>(at, 0, size);
  count = std::clamp<std::int64_t>(count, 0, size - at);
  // A store keeps at least one word: its upper index is `lastWord`, never below 0.
  count = std::min(count, size - 1);
  if (count == 0) return;
  std::int16_t* w = doc.samples.data();
  std::memmove(w + at, w + at + count,
               static_cast<std::size_t>(size - at - count) * sizeof(std::int16_t));
  doc.samples.resize(size - count - 1);
  doc.lastWord = doc.samples.upper();
  const std::int64_t lost = std::clamp<std::int64_t>(doc.audioBytes - 2 * at, 0, 2 * count);
  doc.audioBytes -= lost;
}

void insertWords(Document& doc, std::int64_t at, std::int64_t count) {
  if (count <= 0) return;
  fitStore(doc);
  const std::int64_t size = doc.samples.upper() + 1;
  at = std::clamp<std::int64_t>(at, 0, size);
  doc.samples.resize(size + count - 1);
  std::int16_t* w = doc.samples.data();
  std::memmove(w + at + count, w + at, static_cast<std::size_t>(size - at) * sizeof(std::int16_t));
  std::fill(w + at, w + at + count, std::int16_t{0});
  doc.lastWord = doc.samples.upper();
  extendForInsert(doc, at, count);
}

void extendForInsert(Document& doc, std::int64_t at, std::int64_t count) {
  if (doc.audioBytes <= 0 || count <= 0) return;  // an erased store has no audio to extend
  if (2 * at <= doc.audioBytes)
    doc.audioBytes += 2 * count;
  else
    doc.audioBytes = 2 * (at + count);
  doc.audioBytes = std::min(doc.audioBytes, 2 * (doc.samples.upper() + 1));
}

void coverWords(Document& doc, std::int64_t end) {
  end = std::min(end, doc.samples.upper() + 1);
  if (doc.audioBytes > 0 && 2 * end > doc.audioBytes) doc.audioBytes = 2 * end;
}

std::optional<float> extentSeconds(const Document& doc) {
  const int bytesPerFrame = std::max(1, doc.bitsPerSample / 8 * doc.channels);
  if (doc.audioBytes <= 0 || doc.sampleRate <= 0) return std::nullopt;
  const auto frames = static_cast<double>(doc.audioBytes / bytesPerFrame);
  return static_cast<float>(frames / doc.sampleRate);
}

void lengthFromExtent(AppState& state) {
  Document& doc = state.doc;
  if (const auto seconds = extentSeconds(doc)) {
    doc.lengthSeconds = *seconds;
    doc.lengthTicks = *seconds;
  }
  showLength(state);
}

}  // namespace kelvora::edit
