#include "edit/engine.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "core/bytes.h"
#include "core/numeric.h"
#include "edit/extent.h"
#include "edit/undo.h"

namespace kelvora::edit {

namespace {

using std::int64_t;

int highOf(std::int16_t word) {
  ByteSplit b;
  IntegerToUnsigned(word, b);
  return b.highByte;
}

int lowOf(std::int16_t word) {
  ByteSplit b;
  IntegerToUnsigned(word, b);
  return b.lowByte;
}

// The command's view of the document: the store with every position outside it skipped, the
// prepared region (s, n, w = s div 2, m = n div 2) and the channels marked.
struct Edit {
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
  void set(int64_t i, std::int16_t v) {
    if (inStore(i)) doc.samples[i] = v;
  }
  bool inBuffer(int64_t k) const { return k >= 0 && k < static_cast<int64_t>(copy.words.size()); }
  std::int16_t buf(int64_t k) const { return inBuffer(k) ? copy.words[k] : 0; }
  // Paste over and paste mix stop at the buffer's end and leave the rest of the region as it is.
  int64_t withinBuffer(int64_t top) const {
    return std::min<int64_t>(top, static_cast<int64_t>(copy.words.size()) - 1);
  }
  void setBuf(int64_t k, std::int16_t v) {
    if (inBuffer(k)) copy.words[k] = v;
  }
  // Discards the buffer and dimensions it 0..upper, all zero.
  void dimensionBuffer(int64_t upper) { copy.words.assign(std::max<int64_t>(upper, 0) + 1, 0); }

  bool sixteen() const { return doc.bitsPerSample == 16; }
  bool eight() const { return doc.bitsPerSample == 8; }
  bool mono() const { return doc.channels == 1; }
  // A 16-bit mono document's words are consecutive samples of its one channel: the buffer
  // commands take and write every word of the region, as for both channels of a stereo one.
  bool wholeWords() const {
    const std::string tag = toLower(copy.copyTag);
    return tag == "16s" || (tag == "16m" && mono());
  }
  bool tagIs(const char* t) const { return toLower(copy.copyTag) == toLower(t); }

  // s + n limited to the store (copy and cut).
  void limitToStore() {
    if (s + n > last()) {
      n = last() - s;
      sel.selLength = n;
    }
  }
};

// The first index from `from` on in the channel of word `channelWord`: when `lastWord` is odd the
// tail of a one-channel cut would otherwise clear the other channel's last samples.
int64_t sameParity(int64_t from, int64_t channelWord) {
  return (from - channelWord) % 2 == 0 ? from : from + 1;
}

void copyWordsToBuffer(Edit& e, int64_t from, int64_t count) {
  for (int64_t k = 0; k < count; ++k) e.setBuf(k, e.get(from + k));
}

// The selected channel's samples of a stereo 16-bit region: left words s, s + 2, ... s + n;
// right words s + 1, ... s + n - 1.
void copyChannelToBuffer(Edit& e) {
  if (e.left && e.n > 2)
    for (int64_t k = 0; k <= e.n / 2; ++k) e.setBuf(k, e.get(e.s + 2 * k));
  if (e.right && e.n > 2)
    for (int64_t k = 0; k <= e.n / 2 - 1; ++k) e.setBuf(k, e.get(e.s + 1 + 2 * k));
}

// One channel's bytes of an 8-bit region into the buffer (stereo), or its words (mono).
void copyEightMono(Edit& e) {
  for (int64_t k = 0; k <= e.m(); ++k) {
    const std::int16_t x = e.get(e.w() + k);
    if (e.mono())
      e.setBuf(k, x);
    else if (e.right)
      e.setBuf(k, static_cast<std::int16_t>(highOf(x)));
    else if (e.left)
      e.setBuf(k, static_cast<std::int16_t>(lowOf(x)));
  }
}

void showCopySize(Edit& e) {
  e.state.texts.copySize = e.sel.bufftime;
}

// The length fields after a cut, from the audio extent; a document without audio (erased) takes
// the given length instead, as the store's length counts it.
void setCutLength(Edit& e, float fallbackSeconds) {
  Document& doc = e.doc;
  if (doc.audioBytes <= 0) {
    doc.lengthSeconds = fallbackSeconds;
    doc.lengthTicks = fallbackSeconds;
  }
  e.state.texts.sampRate = std::to_string(doc.sampleRate);
  lengthFromExtent(e.state);
}

void copyCommand(Edit& e) {
  setCopyTag(e.state);
  CopyBuffer& cb = e.copy;
  if (e.wholeWords() && e.sixteen()) {
    e.dimensionBuffer(e.n);
    e.limitToStore();
    if (e.n > 2) copyWordsToBuffer(e, e.s, e.n + 1);
    cb.copyLength = e.n;
  } else if (e.tagIs("16M")) {
    e.dimensionBuffer(e.n);
    e.limitToStore();
    copyChannelToBuffer(e);
    cb.copyLength = e.n;
  } else if (e.tagIs("8S")) {
    e.dimensionBuffer(e.m());
    for (int64_t k = 0; k <= e.m() - 2; ++k) e.setBuf(k, e.get(e.w() + 1 + k));
    cb.copyLength = e.m();
  } else if (e.tagIs("8M")) {
    e.dimensionBuffer(e.m());
    e.sel.selLength = e.m();
    copyEightMono(e);
    cb.copyLength = e.m() / 2;
  }
  showCopySize(e);
}

void cutCommand(Edit& e, const UndoSnapshot&) {
  setCopyTag(e.state);
  CopyBuffer& cb = e.copy;
  Document& doc = e.doc;
  if (e.wholeWords() && e.sixteen()) {
    e.dimensionBuffer(e.n);
    e.limitToStore();
    if (e.n > 2) {
      copyWordsToBuffer(e, e.s, e.n + 1);
      cb.copyLength = e.n;
      // Word 0 keeps its value when the region starts there.
      removeWords(doc, e.s > 0 ? e.s : 1, e.n);
      doc.dataBytes = 2 * doc.lastWord;
      const float seconds =
          e.mono() ? static_cast<float>(static_cast<double>(doc.lastWord) / doc.sampleRate / 2)
                   : static_cast<float>((static_cast<double>(doc.dataBytes) - 32) / doc.sampleRate /
                                        2 / 2);
      setCutLength(e, seconds);
    }
  } else if (e.tagIs("16M")) {
    // One channel of a stereo document moves; the document keeps its length.
    e.dimensionBuffer(e.n);
    e.limitToStore();
    const int64_t L = e.last();
    if (e.left && e.n >= 3) {
      for (int64_t k = 0; k <= e.n / 2; ++k) e.setBuf(k, e.get(e.s + 2 * k));
      for (int64_t i = 0; e.s + e.n + 2 * i <= L; ++i) e.set(e.s + 2 * i, e.get(e.s + e.n + 2 * i));
      for (int64_t j = sameParity(L - e.n, e.s); j <= L; j += 2) e.set(j, 0);
    }
    if (e.right && e.n >= 3) {
      for (int64_t k = 0; k <= e.n / 2 - 1; ++k) e.setBuf(k, e.get(e.s + 1 + 2 * k));
      for (int64_t i = 0; e.s + e.n - 1 + 2 * i <= L; ++i)
        e.set(e.s + 1 + 2 * i, e.get(e.s + e.n - 1 + 2 * i));
      for (int64_t j = sameParity(L - e.n + 1, e.s + 1); j <= L; j += 2) e.set(j, 0);
    }
    cb.copyLength = e.n;
  } else if (e.tagIs("8S")) {
    const int64_t m = e.m();
    e.dimensionBuffer(m);
    for (int64_t k = 0; k <= m - 2; ++k) e.setBuf(k, e.get(e.w() + 1 + k));
    if (e.inStore(e.w())) removeWords(doc, e.w() > 0 ? e.w() : 1, m);
    cb.copyLength = m;
    doc.dataBytes = doc.lastWord;
    setCutLength(e, static_cast<float>((static_cast<double>(doc.lastWord) - 32) / doc.sampleRate));
    e.state.playback.playTicks = 0;
  } else if (e.tagIs("8M") && !e.mono()) {
    const int64_t m = e.m();
    const int64_t w = e.w();
    e.dimensionBuffer(e.n);
    e.sel.selLength = m;
    copyEightMono(e);
    const int64_t L = e.last();
    for (int64_t j = w; j <= L - m; ++j) {
      const std::int16_t a = e.get(j);
      const std::int16_t c = e.get(j + m);
      e.set(j, e.left ? joinBytes(highOf(a), lowOf(c)) : joinBytes(highOf(c), lowOf(a)));
    }
    for (int64_t j = std::max<int64_t>(L - m, 0); j <= L; ++j) {
      const std::int16_t x = e.get(j);
      e.set(j, e.left ? joinBytes(highOf(x), 127) : joinBytes(127, lowOf(x)));
    }
    cb.copyLength = m / 2;
  } else if (e.tagIs("8M")) {
    const int64_t m = e.m();
    const int64_t w = e.w();
    e.dimensionBuffer(e.n);
    e.sel.selLength = m;
    for (int64_t k = 0; k <= m; ++k) e.setBuf(k, e.get(w + k));
    const int64_t c = m / 2;
    // Word w stays and the 2c - 1 words after it go; the store's last two words give way to one
    // zero word, so the document is 2c words shorter. Without a whole word pair nothing moves.
    if (c >= 1 && e.inStore(w)) {
      removeWords(doc, w + 1, 2 * c - 1);
      removeWords(doc, doc.lastWord, 1);
      doc.samples[doc.lastWord] = 0;
    }
    cb.copyLength = c;
    doc.dataBytes = doc.lastWord;
    setCutLength(
        e, static_cast<float>((static_cast<double>(doc.dataBytes) - 32) * 2 / doc.sampleRate));
    e.state.playback.playTicks = 0;
  }
  showCopySize(e);
}

// Paste over: the buffer written over the region; the length stays.
void pasteOver(Edit& e, const UndoSnapshot&) {
  const int64_t c = e.copy.copyLength;
  if (e.wholeWords() && e.sixteen()) {
    const int64_t top = e.withinBuffer(std::min(e.n, c));
    for (int64_t k = 0; k <= top; ++k) e.set(e.s + k, e.buf(k));
    coverWords(e.doc, std::min(e.s + top, e.last()) + 1);
  } else if (e.tagIs("16M")) {
    const int64_t top = e.withinBuffer(std::min(e.n, c) / 2);
    const bool wide = e.sel.boxWidth > 100;
    if (e.right && wide)
      for (int64_t k = 0; k <= top; ++k) e.set(e.s + 1 + 2 * k, e.buf(k));
    if (e.left && wide)
      for (int64_t k = 0; k <= top; ++k) e.set(e.s + 2 * k, e.buf(k));
    coverWords(e.doc, std::min(e.s + 1 + 2 * top, e.last()) + 1);
  } else if (e.tagIs("8S") || (e.tagIs("8M") && e.mono())) {
    const int64_t top = e.withinBuffer(e.tagIs("8S") ? std::min(e.m(), c) : std::min(e.m(), 2 * c));
    for (int64_t k = 0; k <= top; ++k) e.set(e.w() + k, e.buf(k));
    coverWords(e.doc, std::min(e.w() + top, e.last()) + 1);
  } else if (e.tagIs("8M")) {
    if (4 * c < e.n) e.n = e.sel.selLength = 4 * c;
    for (int64_t k = 0; k <= e.withinBuffer(e.n / 2); ++k) {
      const std::int16_t x = e.get(e.w() + k);
      const int b = lowOf(e.buf(k));
      if (e.right) e.set(e.w() + k, joinBytes(b, lowOf(x)));
      if (e.left) e.set(e.w() + k, joinBytes(highOf(x), b));
    }
    coverWords(e.doc, std::min(e.w() + e.withinBuffer(e.n / 2), e.last()) + 1);
  }
}

// Builds a store of L + grow + 1 words through `fill`, and makes it the document's.
template <class Fill>
void replaceStore(Edit& e, int64_t grow, Fill&& fill) {
  const int64_t L = e.last();
  SampleStore t;
  t.dimension(L + grow);
  fill(t, L);
  e.doc.samples = std::move(t);
  e.doc.lastWord = L + grow;
}

// Paste insert: the whole buffer at the region's start; the document grows.
void pasteInsert(Edit& e, const UndoSnapshot&) {
  Document& doc = e.doc;
  const int64_t c = e.copy.copyLength;
  const int64_t w = e.w();
  const std::string tag = toLower(e.copy.copyTag);
  double storeSeconds = 0;  // the length as the store's length counts it
  if (e.wholeWords() && e.sixteen()) {
    // The c + 1 buffer words replace word s; the words after it follow.
    if (e.inStore(e.s)) {
      insertWords(doc, e.s + 1, c);
      for (int64_t j = 0; j <= c; ++j) e.set(e.s + j, e.buf(j));
    }
    storeSeconds = static_cast<double>(doc.lastWord) / (2.0 * doc.sampleRate);
  } else if (tag == "16m") {
    // Only the selected channel moves by c words; the other keeps its place.
    const int64_t s = e.s;
    const bool left = e.left;
    const int64_t before = e.last();
    replaceStore(e, c, [&](SampleStore& t, int64_t L) {
      for (int64_t j = 0; j <= std::min(s, L); ++j) t[j] = doc.samples[j];
      for (int64_t j = s; j <= L - 2; j += 2) {
        if (j < 0) continue;
        if (left) {
          t[j + c] = doc.samples[j];
          t[j + 1] = doc.samples[j + 1];
        } else {
          t[j + c + 1] = doc.samples[j + 1];
          t[j] = doc.samples[j];
        }
      }
    });
    const int64_t o = left ? 0 : 1;
    for (int64_t j = o; j <= c - 2; j += 2) e.set(s + j, e.buf(j / 2));
    if (s <= before) extendForInsert(doc, s, c);
    storeSeconds = static_cast<double>(doc.lastWord) / (2.0 * doc.sampleRate);
  } else if (tag == "8s" || (tag == "8m" && e.mono())) {
    const int64_t grow = tag == "8s" ? c : 2 * c;
    if (e.inStore(w)) {
      insertWords(doc, w + 1, grow);
      for (int64_t j = 0; j <= grow; ++j) e.set(w + j, e.buf(j));
    }
    storeSeconds = static_cast<double>(doc.lastWord) / doc.sampleRate * (tag == "8s" ? 1 : 2);
  } else if (tag == "8m") {
    const bool left = e.left;
    const int64_t before = e.last();
    const CopyBuffer& cb = e.copy;
    replaceStore(e, 2 * c, [&](SampleStore& t, int64_t L) {
      std::fill(t.begin(), t.end(), joinBytes(127, 127));
      std::copy(doc.samples.data(), doc.samples.data() + L + 1, t.data());
      const auto b = [&](int64_t k) -> int {
        return k >= 0 && k < static_cast<int64_t>(cb.words.size()) ? lowOf(cb.words[k]) : 0;
      };
      for (int64_t j = std::max<int64_t>(w, 0); j <= L - 2; ++j) {
        const std::int16_t x = t[j + 2 * c];
        t[j + 2 * c] = left ? joinBytes(highOf(x), lowOf(doc.samples[j]))
                            : joinBytes(highOf(doc.samples[j]), lowOf(x));
      }
      for (int64_t j = w; j <= w + 2 * c && j <= L + 2 * c; ++j) {
        const std::int16_t x = t[j];
        t[j] = left ? joinBytes(highOf(x), b(j - w)) : joinBytes(b(j - w), lowOf(x));
      }
    });
    if (w <= before) extendForInsert(doc, w, 2 * c);
    storeSeconds = static_cast<double>(doc.lastWord) / doc.sampleRate;
  } else {
    return;
  }
  // The whole document in view.
  const float seconds = extentSeconds(doc).value_or(static_cast<float>(storeSeconds));
  doc.lengthSeconds = seconds;
  e.state.view.spanMs = roundToInt64(static_cast<double>(seconds) * 1000);
  doc.lengthTicks = seconds;
  showLength(e.state);
}

std::int16_t mixWords(std::int16_t a, std::int16_t b) {
  const std::int32_t x = std::int32_t{a} + b;
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(x, -32766, 32766));
}

std::int16_t mixWordBytes(std::int16_t a, std::int16_t b) {
  return joinBytes(mixBytes(highOf(a), highOf(b)), mixBytes(lowOf(a), lowOf(b)));
}

// Paste mix: the buffer added to the region; the length stays.
void pasteMix(Edit& e, const UndoSnapshot&) {
  const int64_t c = e.copy.copyLength;
  if (e.wholeWords() && e.sixteen()) {
    const int64_t top = e.withinBuffer(std::min(e.n, c));
    for (int64_t k = 0; k <= top; ++k) e.set(e.s + k, mixWords(e.get(e.s + k), e.buf(k)));
    coverWords(e.doc, std::min(e.s + top, e.last()) + 1);
  } else if (e.tagIs("16M")) {
    const int64_t top = e.withinBuffer(std::min(e.n, c) / 2);
    const bool wide = e.sel.boxWidth > 100;
    for (int64_t k = 0; k <= top; ++k) {
      if (e.right && wide) e.set(e.s + 1 + 2 * k, mixWords(e.get(e.s + 1 + 2 * k), e.buf(k)));
      if (e.left && wide) e.set(e.s + 2 * k, mixWords(e.get(e.s + 2 * k), e.buf(k)));
    }
    coverWords(e.doc, std::min(e.s + 1 + 2 * top, e.last()) + 1);
  } else if (e.tagIs("8S")) {
    const int64_t top = e.withinBuffer(std::min(e.m(), c));
    for (int64_t k = 0; k <= top; ++k) e.set(e.w() + k, mixWordBytes(e.get(e.w() + k), e.buf(k)));
    coverWords(e.doc, std::min(e.w() + top, e.last()) + 1);
  } else if (e.tagIs("8M")) {
    if (4 * c < e.n) e.n = e.sel.selLength = 4 * c;
    for (int64_t k = 0; k <= e.withinBuffer(e.n / 2); ++k) {
      const int64_t i = e.w() + k;
      const std::int16_t x = e.get(i);
      if (e.mono()) {
        e.set(i, mixWordBytes(x, e.buf(k)));
        continue;
      }
      const int v = e.buf(k);
      if (e.right) e.set(i, joinBytes(mixBytes(v, highOf(x)), lowOf(x)));
      if (e.left) e.set(i, joinBytes(highOf(e.get(i)), mixBytes(v, lowOf(x))));
    }
    coverWords(e.doc, std::min(e.w() + e.withinBuffer(e.n / 2), e.last()) + 1);
  }
}

// The three pastes share their start: the check, a buffer of more than three, the snapshot.
template <class Paste>
EditOutcome paste(Edit& e, const char* label, Paste&& body) {
  if (!pasteAllowed(e.state, e.services)) return EditOutcome::Refused;
  if (e.copy.copyLength <= 3) return EditOutcome::BufferEmpty;
  withUndoSnapshot(e.state, e.services, label,
                   [&](const UndoSnapshot& snapshot) { body(e, snapshot); });
  return EditOutcome::Done;
}

void silence(Edit& e, const UndoSnapshot&) {
  const int64_t L = e.last();
  const int ch = e.doc.channels;
  if (e.sixteen()) {
    if (e.right) {
      int64_t i = e.s + 1;
      for (int64_t k = 1; k <= e.n - 2; k += 2) {
        e.set(i, 0);
        i += 2;
        if (i + 2 > L) break;
      }
    }
    if (e.left && ch > 0) {
      int64_t i = e.s;
      for (int64_t k = 0; k <= e.n - 2; k += ch) {
        e.set(i, 0);
        i += ch;
        if (i + 2 > L) break;
      }
    }
  } else if (e.eight()) {
    const int64_t m = e.m();
    if (e.right) {
      int64_t g = e.w() + 1;
      for (int64_t k = 0; k <= m - 2; ++k) {
        e.set(g, joinBytes(128, lowOf(e.get(g))));
        if (++g > L) break;
      }
    }
    if (e.left) {
      int64_t g = e.w();
      for (int64_t k = 0; k <= m - 2; ++k) {
        if (e.mono()) {
          e.set(g++, joinBytes(128, 128));
          continue;
        }
        e.set(g, joinBytes(highOf(e.get(g)), 128));
        if (++g > L) break;
      }
    }
  }
}

float gainOf(int64_t k, int64_t d) {
  return static_cast<float>(static_cast<double>(k) / static_cast<double>(d));
}

std::int16_t scaleSample(std::int16_t x, float g) {
  return static_cast<std::int16_t>(roundToInt64(x * static_cast<double>(g)));
}

int scaleByte(int b, float g) {
  return std::clamp<int>(static_cast<int>(roundToInt64(g * static_cast<double>(b - 128) + 128)), 0,
                         255);
}

void fade(Edit& e, bool in) {
  const int64_t L = e.last();
  const int ch = e.doc.channels;
  if (e.sixteen() && e.n > 0 && ch > 0) {
    // Fade in counts k up from `first` to n; fade out down from `first` to `least`.
    const auto pass = [&](int64_t i, int64_t first, int64_t step, int64_t least) {
      for (int64_t k = first; in ? k <= e.n : k >= least; k += in ? step : -step) {
        e.set(i, scaleSample(e.get(i), gainOf(k, e.n)));
        i += ch;
        if (i > L) i = L;
      }
    };
    if (e.right) pass(e.s + 1, in ? 1 : e.n - 1, 2, 1);
    if (e.left) pass(e.s, in ? 0 : e.n, ch, 0);
  } else if (e.eight() && e.m() > 0) {
    const int64_t m = e.m();
    const auto pass = [&](bool high) {
      int64_t g = e.w();
      for (int64_t step = 0; step <= m - 2; ++step, ++g) {
        const float gain = gainOf(in ? step : m - 2 - step, m);
        const std::int16_t x = e.get(g);
        if (high)
          e.set(g, joinBytes(scaleByte(highOf(x), gain), lowOf(x)));
        else if (e.mono())
          e.set(g, joinBytes(scaleByte(highOf(x), gain), scaleByte(lowOf(x), gain)));
        else
          e.set(g, joinBytes(highOf(x), scaleByte(lowOf(x), gain)));
      }
    };
    if (e.right) pass(true);
    if (e.left) pass(false);
  }
}

// A straight line over words first, first + step, ... last of the store, from the value at
// `first` to the value at `last`; the running value is a 32-bit float.
void lineOfWords(Edit& e, int64_t first, int64_t last, int64_t step) {
  if (last <= first) return;
  const std::int16_t from = e.get(first);
  const std::int16_t to = e.get(last);
  const float d =
      static_cast<float>(static_cast<double>(to - from) * step / static_cast<double>(last - first));
  float v = from;
  for (int64_t j = first; j <= last; j += step) {
    e.set(j, static_cast<std::int16_t>(std::clamp<std::int64_t>(roundToInt64(v), -32768, 32767)));
    v = v + d;
  }
}

// The region a + 0 .. a + n of one channel (every `step`-th word), clipped to the store with the
// channel kept.
void smoothRegion(Edit& e, int64_t a, int64_t n, int64_t step) {
  int64_t first = a;
  int64_t last = a + n;
  if (first < 0) first += (-first + step - 1) / step * step;
  if (last > e.last()) last -= (last - e.last() + step - 1) / step * step;
  lineOfWords(e, first, last, step);
}

void smooth(Edit& e, const UndoSnapshot&) {
  if (e.sixteen()) {
    if (e.right) smoothRegion(e, e.s - 7, e.n, 2);
    if (e.left) {
      if (e.mono())
        smoothRegion(e, e.s - 4, e.n, 1);
      else
        smoothRegion(e, e.s - 8, e.n, 2);
    }
    return;
  }
  if (!e.eight()) return;
  const int64_t a = e.w();
  const int64_t end = std::min(a + e.m(), e.last());
  if (!e.inStore(a) || end <= a) return;
  const float span = static_cast<float>(end - a);
  const auto line = [&](int fromByte, int toByte, auto&& write) {
    const float d = static_cast<float>(toByte - fromByte) / span;
    int v = fromByte;
    for (int64_t j = a; j <= end; ++j) {
      const int next = std::clamp<int>(static_cast<int>(roundToInt64(v + d)), 0, 255);
      write(j, v, next, j == end);
      v = next;
    }
  };
  if (e.right) {
    line(highOf(e.get(a)), highOf(e.get(end)),
         [&](int64_t j, int v, int, bool) { e.set(j, joinBytes(v, lowOf(e.get(j)))); });
  }
  if (e.left) {
    line(lowOf(e.get(a)), lowOf(e.get(end)), [&](int64_t j, int v, int next, bool lastWord) {
      const std::int16_t x = e.get(j);
      if (!e.mono()) {
        e.set(j, joinBytes(highOf(x), v));
        return;
      }
      // The later sample of a mono word lies halfway to the next word's first one; the last
      // word's later sample is past the line's end and keeps its value.
      const int high = lastWord ? highOf(x) : static_cast<int>(roundToInt64((v + next) / 2.0));
      e.set(j, joinBytes(high, v));
    });
  }
}

void zoom(Edit& e) {
  ViewState& view = e.state.view;
  if (view.spanMs <= 99) return;
  // The view counts words; an 8-bit region's start counts bytes, twice the word index.
  view.viewStart = e.eight() ? e.w() : e.s;
  const int64_t product = e.n * 500;
  if (product > std::numeric_limits<std::int32_t>::max() ||
      product < std::numeric_limits<std::int32_t>::min() || e.doc.sampleRate == 0)
    return;
  float span = static_cast<float>(static_cast<double>(product) / e.doc.sampleRate);
  if (e.mono()) span = span * 2;
  view.spanMs = roundToInt64(span);
}

void prepareSelection(AppState& state) {
  Selection& sel = state.sel;
  if (sel.selStart < 0) sel.selStart = 0;
  if (sel.selStart % 2 != 0) sel.selStart += 1;
  if (state.doc.bitsPerSample == 16 && sel.selStart > state.doc.lastWord)
    sel.selStart = state.doc.lastWord;
  if (sel.selLength % 2 != 0) sel.selLength += 1;
}

EditOutcome dispatch(AppState& state, platform::Services& services, const std::string& word) {
  Edit e(state, services);
  const auto undoable = [&](const char* label, auto&& body) {
    withUndoSnapshot(state, services, label,
                     [&](const UndoSnapshot& snapshot) { body(e, snapshot); });
  };
  if (word == "copy") {
    copyCommand(e);
  } else if (word == "cut") {
    undoable("Undo Cut", cutCommand);
  } else if (word == "paste") {
    return paste(e, "Undo Paste", pasteOver);
  } else if (word == "pasteinsert") {
    return paste(e, "Undo Paste Insert", pasteInsert);
  } else if (word == "pastemix") {
    return paste(e, "Undo Paste Mix", pasteMix);
  } else if (word == "silence") {
    undoable("Undo Silence", silence);
  } else if (word == "fadein") {
    undoable("Undo Fade In", [](Edit& ed, const UndoSnapshot&) { fade(ed, true); });
  } else if (word == "fadeout") {
    undoable("Undo Fade Out", [](Edit& ed, const UndoSnapshot&) { fade(ed, false); });
  } else if (word == "zoom") {
    zoom(e);
  } else if (word == "filter") {
    undoable("Undo Smooth", smooth);
  }
  return EditOutcome::Done;
}

}  // namespace

bool isEditWord(std::string_view word) {
  const std::string lower = toLower(word);
  return std::find(kEditWords.begin(), kEditWords.end(), lower) != kEditWords.end();
}

void setCopyTag(AppState& state) {
  Selection& sel = state.sel;
  CopyBuffer& cb = state.copy;
  cb.copyTag = "none";
  if (state.doc.channels == 1) sel.rBoxVisible = false;
  const int bits = state.doc.bitsPerSample;
  if (bits != 16 && bits != 8) return;
  const bool both = sel.lBoxVisible && sel.rBoxVisible;
  if (both)
    cb.copyTag = bits == 16 ? "16S" : "8S";
  else if (sel.lBoxVisible || sel.rBoxVisible)
    cb.copyTag = bits == 16 ? "16M" : "8M";
}

bool pasteAllowed(AppState& state, platform::Services& services) {
  const Selection& sel = state.sel;
  const int bits = state.doc.bitsPerSample;
  if (bits != 16 && bits != 8) return false;
  const std::string tag = toLower(state.copy.copyTag);
  const bool frame3 = state.doc.channels == 2;
  if (sel.rBoxVisible && frame3 && sel.lBoxVisible) {
    if (tag == (bits == 16 ? "16s" : "8s")) return true;
    services.prompts.message(kIncompatible);
    return false;
  }
  if (sel.lBoxVisible || sel.rBoxVisible) {
    if (tag == (bits == 16 ? "16m" : "8m")) return true;
    services.prompts.message(bits == 16 ? kNothingSelected : kIncompatible);
  }
  return false;
}

EditOutcome runEditCommand(AppState& state, platform::Services& services) {
  const std::string word = toLower(state.sel.editCommand);
  const bool changesSamples = isEditWord(word) && word != "zoom";
  const WaitPanelGuard frame = changesSamples ? platform::beginDocumentCommand(state, services)
                                              : platform::showWaitPanel(state, services);
  prepareSelection(state);
  EditOutcome outcome = EditOutcome::Done;
  try {
    outcome = dispatch(state, services, word);
  } catch (const std::bad_alloc&) {
    // The store could not grow: the command stops where it was, as any failing step does.
  }
  if (word != "zoom" && word != "quit") {
    state.doc.modified = true;
    state.texts.caption += "*";
  }
  return outcome;
}

}  // namespace kelvora::edit
