#pragma once
// What the edit engine's commands share: the command's view of the document, its store and the
// copy buffer, with every position outside them skipped. Used by the engine's own files only.

#include <algorithm>
#include <cstdint>

#include "core/app_state.h"
#include "core/bytes.h"
#include "platform/services.h"

namespace kelvora::edit {

// The command's view of the document: the store with every position outside it skipped, the
// prepared region (s, n, w = s div 2, m = n div 2) and the channels marked.
struct Edit {
  using int64_t = std::int64_t;

  AppState& state;
  platform::Services& services;
  Document& doc;
  CopyBuffer& copy;
  Selection& sel;
  int64_t s = 0;
  int64_t n = 0;
  bool left = false;   // LBox visible
  bool right = false;  // RBox visible on the right view, which only stereo documents show

  Edit(AppState& st, platform::Services& sv)
      : state(st), services(sv), doc(st.doc), copy(st.copy), sel(st.sel) {
    s = sel.selStart;
    n = sel.selLength;
    left = sel.lBoxVisible;
    right = sel.rBoxVisible && doc.channels == 2;
  }

  int64_t w() const { return s / 2; }
  int64_t m() const { return n / 2; }
  // L: the last word of the document that is also in the store.
  int64_t last() const { return std::min(doc.lastWord, doc.samples.upper()); }
  bool inStore(int64_t i) const { return i >= 0 && i <= last(); }
  std::int16_t get(int64_t i) const { return inStore(i) ? doc.samples[i] : 0; }
  // A word of audio; past the extent the store holds no sound, and a 16-bit copy reads silence.
  std::int16_t audio(int64_t i) const {
    return doc.audioBytes > 0 && 2 * i >= doc.audioBytes ? 0 : get(i);
  }
  void set(int64_t i, std::int16_t v) {
    if (inStore(i)) doc.samples[i] = v;
  }
  int64_t bufferSize() const { return static_cast<int64_t>(copy.words.size()); }
  bool inBuffer(int64_t k) const { return k >= 0 && k < bufferSize(); }
  std::int16_t buf(int64_t k) const { return inBuffer(k) ? copy.words[k] : 0; }
  void setBuf(int64_t k, std::int16_t v) {
    if (inBuffer(k)) copy.words[k] = v;
  }
  // Discards the buffer and dimensions it 0..upper, all zero.
  void dimensionBuffer(int64_t upper) { copy.words.assign(std::max<int64_t>(upper, 0) + 1, 0); }

  bool sixteen() const { return doc.bitsPerSample == 16; }
  bool eight() const { return doc.bitsPerSample == 8; }
  bool mono() const { return doc.channels == 1; }
  bool tagIs(CopyTag t) const { return copy.copyTag == t; }

  // s + n limited to the store (copy and cut); in a stereo document to whole frames, so that a
  // later insert of the buffer keeps the channels apart.
  void limitToStore() {
    if (s + n > last()) {
      n = last() - s;
      if (!mono()) n -= n % 2;
      sel.selLength = n;
    }
  }
};

}  // namespace kelvora::edit
