#include "edit/engine.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <string>

#include "core/bytes.h"
#include "core/numeric.h"
#include "edit/extent.h"
#include "edit/undo.h"

namespace kelvora::edit {

namespace {

using std::int64_t;

constexpr const char* kOutOfMemory = "Out of memory";

int highOf(std::int16_t word) {
  return highByteOf(word);
}

int lowOf(std::int16_t word) {
  return lowByteOf(word);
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
  // Paste over and paste mix stop at the buffer's end and leave the rest of the region as it is.
  int64_t withinBuffer(int64_t top) const { return std::min<int64_t>(top, bufferSize() - 1); }
  void setBuf(int64_t k, std::int16_t v) {
    if (inBuffer(k)) copy.words[k] = v;
  }
  // Discards the buffer and dimensions it 0..upper, all zero.
  void dimensionBuffer(int64_t upper) { copy.words.assign(std::max<int64_t>(upper, 0) + 1, 0); }

  bool sixteen() const { return doc.bitsPerSample == 16; }
  bool eight() const { return doc.bitsPerSample == 8; }
  bool mono() const { return doc.channels == 1; }
  bool tagIs(const char* t) const { return toLower(copy.copyTag) == toLower(t); }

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

// One channel of a stereo document, or a mono document's one, as a run of samples: the words of
// a 16-bit document, the bytes (0..255) of an 8-bit one. Sample f of channel `ch` is unit
// f * channels + ch of the store; a sample outside the store reads as silence and is not written.
class Channel {
 public:
  Channel(Document& doc, int ch)
      : doc_(doc),
        ch_(doc.channels == 1 ? 0 : ch),
        stride_(doc.channels == 1 ? 1 : 2),
        bytes_(doc.bitsPerSample == 8) {}

  // Whole frames the store holds.
  int64_t storeFrames() const {
    const int64_t words = std::min(doc_.lastWord, doc_.samples.upper()) + 1;
    return std::max<int64_t>((bytes_ ? 2 * words : words) / stride_, 0);
  }
  // Frames of audio: the extent's whole frames, or the store's when the extent is not known.
  int64_t audioFrames() const {
    if (doc_.audioBytes <= 0) return storeFrames();
    return std::min(doc_.audioBytes / doc_.bytesPerFrame(), storeFrames());
  }
  int silence() const { return bytes_ ? 128 : 0; }
  bool eightBit() const { return bytes_; }
  int get(int64_t f) const {
    if (f < 0 || f >= storeFrames()) return silence();
    const int64_t u = f * stride_ + ch_;
    if (!bytes_) return doc_.samples[u];
    const std::int16_t word = doc_.samples[u / 2];
    return u % 2 != 0 ? highOf(word) : lowOf(word);
  }
  void set(int64_t f, int v) {
    if (f < 0 || f >= storeFrames()) return;
    const int64_t u = f * stride_ + ch_;
    if (!bytes_) {
      doc_.samples[u] = static_cast<std::int16_t>(v);
      return;
    }
    std::int16_t& word = doc_.samples[u / 2];
    word = u % 2 != 0 ? joinBytes(v, lowOf(word)) : joinBytes(highOf(word), v);
  }
  // The audio grows to cover frames 0..end-1, silence between its old end and the new.
  void coverFrames(int64_t end) { growAudio(doc_, end * doc_.bytesPerFrame()); }

 private:
  Document& doc_;
  int ch_;
  int stride_;
  bool bytes_;
};

// The marked samples of one channel (or of a mono document): `first` and how many the
// selection covers, its end included as the word-level rules have it (a stereo region of n
// words or bytes covers n/2 + 1 samples of a channel, a mono one n + 1).
struct ChannelRegion {
  int64_t first = 0;
  int64_t count = 0;
};

ChannelRegion channelRegion(const Edit& e) {
  if (e.mono()) return {e.s, std::max<int64_t>(e.n, 0) + 1};
  return {e.s / 2, std::max<int64_t>(e.n / 2, 0) + 1};
}

// The channel the M tags act on: the right one only when its box alone is marked.
Channel markedChannel(Edit& e) {
  return Channel(e.doc, e.right && !e.left ? 1 : 0);
}

// A buffer from one channel holds one sample per element (an 8-bit sample as 0..255), whatever
// the layout it came from, so a paste into another layout reads it sample by sample.
void takeSamples(Edit& e, const Channel& ch, int64_t first, int64_t count) {
  const int64_t available = std::max<int64_t>(ch.audioFrames() - first, 0);
  const int64_t taken = std::clamp<int64_t>(count, 0, available);
  e.copy.words.resize(static_cast<std::size_t>(taken));
  for (int64_t k = 0; k < taken; ++k)
    e.copy.words[k] = static_cast<std::int16_t>(ch.get(first + k));
}

// The samples a one-channel copy or cut takes: the marked samples, but for the right channel of
// a 16-bit stereo document one fewer.
int64_t samplesTaken(const Edit& e, const ChannelRegion& r) {
  return e.sixteen() && !e.mono() && e.right && !e.left ? r.count - 1 : r.count;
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

// 8S: the marked frames exactly, each a word; only frames of audio.
void takeFrames(Edit& e) {
  const int64_t available = std::max<int64_t>(Channel(e.doc, 0).audioFrames() - e.w(), 0);
  const int64_t taken = std::clamp<int64_t>(e.m(), 0, available);
  e.copy.words.assign(e.doc.samples.data() + e.w(), e.doc.samples.data() + e.w() + taken);
}

// A one-channel copy: 16-bit stereo takes nothing from a region of two words or fewer.
void copyOneChannel(Edit& e) {
  const ChannelRegion r = channelRegion(e);
  const bool tooShort = e.sixteen() && !e.mono() && e.n <= 2;
  takeSamples(e, markedChannel(e), r.first, tooShort ? 0 : samplesTaken(e, r));
}

void copyCommand(Edit& e) {
  setCopyTag(e.state);
  CopyBuffer& cb = e.copy;
  if (e.tagIs("16S")) {
    e.dimensionBuffer(e.n);
    e.limitToStore();
    if (e.n > 2)
      for (int64_t k = 0; k <= e.n; ++k) e.setBuf(k, e.audio(e.s + k));
    cb.copyLength = e.n;
  } else if (e.tagIs("16M")) {
    e.limitToStore();
    copyOneChannel(e);
    cb.copyLength = e.n;
  } else if (e.tagIs("8S")) {
    takeFrames(e);
    cb.copyLength = e.m();
  } else if (e.tagIs("8M")) {
    copyOneChannel(e);
    e.sel.selLength = e.m();
    cb.copyLength = e.m() / 2;
  }
  showCopySize(e);
}

// Removes `count` samples of a mono document from `first` on (whole words: both are even).
void removeMonoSamples(Edit& e, int64_t first, int64_t count) {
  if (e.eight())
    removeWords(e.doc, first / 2, count / 2);
  else
    removeWords(e.doc, first, count);
}

// One channel of a stereo document moves back by `shift` samples from `first` on; its last
// `shift` samples of audio become silence. The other channel and the length stay.
void closeChannelGap(Channel& ch, int64_t first, int64_t shift) {
  const int64_t end = ch.audioFrames();
  if (shift <= 0 || first >= end) return;
  for (int64_t f = first; f + shift < end; ++f) ch.set(f, ch.get(f + shift));
  for (int64_t f = std::max(first, end - shift); f < end; ++f) ch.set(f, ch.silence());
}

void cutCommand(Edit& e, const UndoSnapshot&) {
  setCopyTag(e.state);
  CopyBuffer& cb = e.copy;
  Document& doc = e.doc;
  if (e.tagIs("16S") || (e.tagIs("16M") && e.mono())) {
    e.dimensionBuffer(e.n);
    e.limitToStore();
    if (e.n > 2) {
      if (e.mono())
        copyOneChannel(e);
      else
        for (int64_t k = 0; k <= e.n; ++k) e.setBuf(k, e.audio(e.s + k));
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
    e.limitToStore();
    copyOneChannel(e);
    if (e.n >= 3) {
      Channel ch = markedChannel(e);
      closeChannelGap(ch, channelRegion(e).first, samplesTaken(e, channelRegion(e)) - 1);
    }
    cb.copyLength = e.n;
  } else if (e.tagIs("8S")) {
    const int64_t m = e.m();
    takeFrames(e);
    if (e.inStore(e.w())) removeWords(doc, e.w(), m);
    cb.copyLength = m;
    doc.dataBytes = doc.lastWord;
    setCutLength(e, static_cast<float>((static_cast<double>(doc.lastWord) - 32) / doc.sampleRate));
    e.state.playback.playTicks = 0;
  } else if (e.tagIs("8M") && !e.mono()) {
    copyOneChannel(e);
    e.sel.selLength = e.m();
    Channel ch = markedChannel(e);
    closeChannelGap(ch, e.w(), e.m());
    cb.copyLength = e.m() / 2;
  } else if (e.tagIs("8M")) {
    const int64_t m = e.m();
    copyOneChannel(e);
    e.sel.selLength = m;
    // The region's words go, the store shrinking with them.
    if (e.inStore(e.w())) removeMonoSamples(e, e.s, 2 * m);
    cb.copyLength = m / 2;
    doc.dataBytes = doc.lastWord;
    setCutLength(
        e, static_cast<float>((static_cast<double>(doc.dataBytes) - 32) * 2 / doc.sampleRate));
    e.state.playback.playTicks = 0;
  }
  showCopySize(e);
}

std::int16_t mixWords(std::int16_t a, std::int16_t b) {
  const std::int32_t x = std::int32_t{a} + b;
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(x, -32766, 32766));
}

std::int16_t mixWordBytes(std::int16_t a, std::int16_t b) {
  return joinBytes(mixBytes(highOf(a), highOf(b)), mixBytes(lowOf(a), lowOf(b)));
}

// Paste over or paste mix of a one-channel buffer: as many of its samples as the region covers,
// from the region's first sample on. The audio grows to cover what is written.
void pasteSamples(Edit& e, bool mix) {
  if (e.sixteen() && !e.mono() && e.sel.boxWidth <= 100) return;
  // 8-bit: the region is limited to four times the buffer's length.
  if (e.eight() && 4 * e.copy.copyLength < e.n) e.n = e.sel.selLength = 4 * e.copy.copyLength;
  Channel ch = markedChannel(e);
  const ChannelRegion r = channelRegion(e);
  const int64_t count = std::clamp<int64_t>(std::min(r.count, e.bufferSize()), 0,
                                            std::max<int64_t>(ch.storeFrames() - r.first, 0));
  if (count == 0) return;
  ch.coverFrames(r.first + count);
  for (int64_t k = 0; k < count; ++k) {
    const int64_t f = r.first + k;
    const int b = e.copy.words[k];
    if (!mix)
      ch.set(f, b);
    else if (ch.eightBit())
      ch.set(f, mixBytes(b, ch.get(f)));
    else
      ch.set(f, mixWords(static_cast<std::int16_t>(ch.get(f)), static_cast<std::int16_t>(b)));
  }
}

// Paste over or paste mix of whole frames (16S words, 8S frame words) from `first` on, `count`
// words at most; the audio grows to cover what is written.
void pasteWords(Edit& e, int64_t first, int64_t count, bool eightBit, bool mix) {
  count = std::clamp<int64_t>(std::min(count, e.bufferSize()), 0,
                              std::max<int64_t>(e.last() + 1 - first, 0));
  if (count == 0) return;
  growAudio(e.doc, 2 * (first + count));
  for (int64_t k = 0; k < count; ++k) {
    const std::int16_t x = e.get(first + k);
    const std::int16_t b = e.copy.words[k];
    e.set(first + k, !mix ? b : eightBit ? mixWordBytes(x, b) : mixWords(x, b));
  }
}

// Paste over: the buffer written over the region; the length stays.
void pasteOver(Edit& e, bool mix) {
  const int64_t c = e.copy.copyLength;
  if (e.tagIs("16S"))
    pasteWords(e, e.s, std::min(e.n, c) + 1, false, mix);
  else if (e.tagIs("8S"))
    pasteWords(e, e.w(), std::min(e.m(), c), true, mix);
  else
    pasteSamples(e, mix);
}

// Paste insert of a one-channel buffer: its samples go in at the region's first sample, which the
// last of them replaces, so the channel grows by one sample fewer than the buffer holds. A mono
// document grows; in a stereo one the other channel keeps its place and gets silence at its end.
void insertSamples(Edit& e) {
  Document& doc = e.doc;
  Channel ch = markedChannel(e);
  const int64_t first = channelRegion(e).first;
  const int64_t count = e.bufferSize();
  if (count == 0 || first >= ch.storeFrames()) return;
  const int64_t shift = count - 1;
  ch.coverFrames(first);
  const int64_t end = std::max(ch.audioFrames(), first);
  if (e.mono()) {
    if (!ch.eightBit()) {
      insertWords(doc, first, shift);
    } else if (first % 2 == 0 && shift % 2 == 0) {
      insertWords(doc, first / 2, shift / 2);
    } else {
      // An odd number of bytes: the bytes after the insert move one by one.
      const int64_t bytes = ch.storeFrames();
      doc.samples.resize(doc.samples.upper() + (shift + 1) / 2);
      doc.lastWord = doc.samples.upper();
      for (int64_t f = bytes - 1; f >= first; --f) ch.set(f + shift, ch.get(f));
      if (doc.audioBytes > 0) doc.audioBytes = wholeFrames(doc, doc.audioBytes + shift);
    }
  } else {
    const int64_t wordsPerFrame = ch.eightBit() ? 1 : 2;
    doc.samples.resize(std::min(doc.lastWord, doc.samples.upper()) + shift * wordsPerFrame);
    doc.lastWord = doc.samples.upper();
    ch.coverFrames(end + shift);
    for (int64_t f = end - 1; f >= first; --f) ch.set(f + shift, ch.get(f));
  }
  ch.coverFrames(first + count);
  for (int64_t k = 0; k < count; ++k) ch.set(first + k, e.copy.words[k]);
}

// Paste insert: the whole buffer at the region's start; the document grows.
void pasteInsert(Edit& e, const UndoSnapshot&) {
  Document& doc = e.doc;
  const int64_t c = e.copy.copyLength;
  const int64_t w = e.w();
  const std::string tag = toLower(e.copy.copyTag);
  double storeSeconds = 0;  // the length as the store's length counts it
  if (tag == "16s") {
    // The c + 1 buffer words replace word s; the words after it follow.
    if (e.inStore(e.s)) {
      growAudio(doc, 2 * (e.s + 1));
      insertWords(doc, e.s + 1, c);
      for (int64_t j = 0; j <= c; ++j) e.set(e.s + j, e.buf(j));
    }
    storeSeconds = static_cast<double>(doc.lastWord) / (2.0 * doc.sampleRate);
  } else if (tag == "8s") {
    // The buffer's frames go in before frame w.
    if (e.inStore(w)) {
      growAudio(doc, 2 * w);
      insertWords(doc, w, e.bufferSize());
      for (int64_t j = 0; j < e.bufferSize(); ++j) e.set(w + j, e.buf(j));
    }
    storeSeconds = static_cast<double>(doc.lastWord) / doc.sampleRate;
  } else if (tag == "16m" || tag == "8m") {
    insertSamples(e);
    storeSeconds = static_cast<double>(doc.lastWord) / doc.sampleRate *
                   (tag == "16m" ? 0.5
                    : e.mono()   ? 2.0
                                 : 1.0);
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

// The region made even and, for the commands that size a buffer by it or loop over it, limited to
// the store first. Zoom shows any region; smooth clips its own line to the store.
void prepareSelection(AppState& state, bool limitToStore) {
  Selection& sel = state.sel;
  const Document& doc = state.doc;
  if (sel.selStart < 0) sel.selStart = 0;
  if (sel.selStart % 2 != 0) sel.selStart += 1;
  // Past the end the region starts at the last word, kept even so it starts on a frame.
  if (doc.bitsPerSample == 16 && sel.selStart > doc.lastWord)
    sel.selStart = doc.lastWord - doc.lastWord % 2;
  if (sel.selLength % 2 != 0) sel.selLength += 1;
  if (!limitToStore) return;
  // The selection counts words of a 16-bit store and bytes of an 8-bit one.
  const std::int64_t words = std::max<std::int64_t>(doc.samples.size(), 0);
  const std::int64_t units = doc.bitsPerSample == 8 ? 2 * words : words;
  if (sel.selStart > units) sel.selStart = units + units % 2;
  const std::int64_t room = units - sel.selStart;
  if (sel.selLength > room) sel.selLength = room + room % 2;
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
    return paste(e, "Undo Paste", [](Edit& ed, const UndoSnapshot&) { pasteOver(ed, false); });
  } else if (word == "pasteinsert") {
    return paste(e, "Undo Paste Insert", pasteInsert);
  } else if (word == "pastemix") {
    return paste(e, "Undo Paste Mix", [](Edit& ed, const UndoSnapshot&) { pasteOver(ed, true); });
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
  prepareSelection(state, word != "zoom" && word != "filter");
  EditOutcome outcome = EditOutcome::Done;
  try {
    outcome = dispatch(state, services, word);
  } catch (const std::bad_alloc&) {
    // The store or the buffer could not grow: the command stops where it was and says so.
    services.prompts.message(kOutOfMemory, platform::Buttons::Ok, platform::Icon::Warning);
    outcome = EditOutcome::Failed;
  }
  if (word != "zoom" && word != "quit") {
    state.doc.modified = true;
    state.texts.caption += "*";
  }
  return outcome;
}

}  // namespace kelvora::edit
