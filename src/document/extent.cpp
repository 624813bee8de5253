#include "document/extent.h"

#include <algorithm>
#include <cstring>

#include "core/bytes.h"

namespace kelvora::document {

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
  // The words past the audio are mostly the never-written half of a load: only those up to the
  // last nonzero one move, and the rest of the store, zero before, is zero after.
  const std::int64_t audioEnd =
      std::clamp<std::int64_t>((doc.audioBytes + 1) / 2, at + count, size);
  const auto end =
      static_cast<std::int64_t>(doc.samples.nonzeroEnd(static_cast<std::size_t>(audioEnd)));
  std::int16_t* w = doc.samples.data();
  std::memmove(w + at, w + at + count,
               static_cast<std::size_t>(end - at - count) * sizeof(std::int16_t));
  std::fill(w + std::max(at, end - count), w + end, std::int16_t{0});
  doc.samples.resize(size - count - 1);
  doc.lastWord = doc.samples.upper();
  const std::int64_t lost = std::clamp<std::int64_t>(doc.audioBytes - 2 * at, 0, 2 * count);
  // A cut that keeps word 0 and reaches the audio's end would leave part of a frame.
  doc.audioBytes = (doc.audioBytes - lost) / doc.bytesPerFrame() * doc.bytesPerFrame();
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
  if (2 * at > doc.audioBytes) growAudio(doc, 2 * at);
  doc.audioBytes = wholeFrames(doc, doc.audioBytes + 2 * count);
}

void coverWords(Document& doc, std::int64_t end) {
  if (doc.audioBytes > 0 && 2 * end > doc.audioBytes) doc.audioBytes = wholeFrames(doc, 2 * end);
}

void growAudio(Document& doc, std::int64_t endByte) {
  if (doc.audioBytes <= 0) return;
  const std::int64_t end = wholeFrames(doc, endByte);
  if (end <= doc.audioBytes) return;
  // Byte b of the store is the low (even b) or high (odd b) byte of word b / 2.
  const int silence = doc.silenceByte();
  std::int16_t* words = doc.samples.data();
  std::int64_t b = doc.audioBytes;
  if (b % 2 != 0) {
    words[b / 2] = joinBytes(silence, lowByteOf(words[b / 2]));
    ++b;
  }
  std::fill(words + b / 2, words + (end + 1) / 2, joinBytes(silence, silence));
  doc.audioBytes = end;
}

std::int64_t wholeFrames(const Document& doc, std::int64_t bytes) {
  const std::int64_t frame = doc.bytesPerFrame();
  const std::int64_t store = 2 * (doc.samples.upper() + 1) / frame * frame;
  return std::min((std::max<std::int64_t>(bytes, 0) + frame - 1) / frame * frame, store);
}

std::optional<float> extentSeconds(const Document& doc) {
  if (doc.audioBytes <= 0 || doc.sampleRate <= 0) return std::nullopt;
  const auto frames = static_cast<double>(doc.audioBytes / doc.bytesPerFrame());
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

}  // namespace kelvora::document
