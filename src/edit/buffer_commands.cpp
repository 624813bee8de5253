#include "edit/buffer_commands.h"

#include <algorithm>
#include <cstdint>

#include "core/numeric.h"
#include "document/extent.h"
#include "edit/engine.h"

namespace kelvora::edit {

using std::int64_t;

namespace {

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
    return u % 2 != 0 ? highByteOf(word) : lowByteOf(word);
  }
  void set(int64_t f, int v) {
    if (f < 0 || f >= storeFrames()) return;
    const int64_t u = f * stride_ + ch_;
    if (!bytes_) {
      doc_.samples[u] = static_cast<std::int16_t>(v);
      return;
    }
    std::int16_t& word = doc_.samples[u / 2];
    word = u % 2 != 0 ? joinBytes(v, lowByteOf(word)) : joinBytes(highByteOf(word), v);
  }
  // The audio grows to cover frames 0..end-1, silence between its old end and the new.
  void coverFrames(int64_t end) { document::growAudio(doc_, end * doc_.bytesPerFrame()); }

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
  document::lengthFromExtent(e.state);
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

}  // namespace

void copyCommand(Edit& e) {
  setCopyTag(e.state);
  CopyBuffer& cb = e.copy;
  if (e.tagIs(CopyTag::Stereo16)) {
    e.dimensionBuffer(e.n);
    e.limitToStore();
    if (e.n > 2)
      for (int64_t k = 0; k <= e.n; ++k) e.setBuf(k, e.audio(e.s + k));
    cb.copyLength = e.n;
  } else if (e.tagIs(CopyTag::Mono16)) {
    e.limitToStore();
    copyOneChannel(e);
    cb.copyLength = e.n;
  } else if (e.tagIs(CopyTag::Stereo8)) {
    takeFrames(e);
    cb.copyLength = e.m();
  } else if (e.tagIs(CopyTag::Mono8)) {
    copyOneChannel(e);
    e.sel.selLength = e.m();
    cb.copyLength = e.m() / 2;
  }
  showCopySize(e);
}

namespace {

// Removes `count` samples of a mono document from `first` on (whole words: both are even).
void removeMonoSamples(Edit& e, int64_t first, int64_t count) {
  if (e.eight())
    document::removeWords(e.doc, first / 2, count / 2);
  else
    document::removeWords(e.doc, first, count);
}

// One channel of a stereo document moves back by `shift` samples from `first` on; its last
// `shift` samples of audio become silence. The other channel and the length stay.
void closeChannelGap(Channel& ch, int64_t first, int64_t shift) {
  const int64_t end = ch.audioFrames();
  if (shift <= 0 || first >= end) return;
  for (int64_t f = first; f + shift < end; ++f) ch.set(f, ch.get(f + shift));
  for (int64_t f = std::max(first, end - shift); f < end; ++f) ch.set(f, ch.silence());
}

}  // namespace

void cutCommand(Edit& e, const document::UndoSnapshot&) {
  setCopyTag(e.state);
  CopyBuffer& cb = e.copy;
  Document& doc = e.doc;
  if (e.tagIs(CopyTag::Stereo16) || (e.tagIs(CopyTag::Mono16) && e.mono())) {
    e.dimensionBuffer(e.n);
    e.limitToStore();
    if (e.n > 2) {
      if (e.mono())
        copyOneChannel(e);
      else
        for (int64_t k = 0; k <= e.n; ++k) e.setBuf(k, e.audio(e.s + k));
      cb.copyLength = e.n;
      // Word 0 keeps its value when the region starts there.
      document::removeWords(doc, e.s > 0 ? e.s : 1, e.n);
      doc.dataBytes = 2 * doc.lastWord;
      const float seconds =
          e.mono() ? static_cast<float>(static_cast<double>(doc.lastWord) / doc.sampleRate / 2)
                   : static_cast<float>((static_cast<double>(doc.dataBytes) - 32) / doc.sampleRate /
                                        2 / 2);
      setCutLength(e, seconds);
    }
  } else if (e.tagIs(CopyTag::Mono16)) {
    // One channel of a stereo document moves; the document keeps its length.
    e.limitToStore();
    copyOneChannel(e);
    if (e.n >= 3) {
      Channel ch = markedChannel(e);
      closeChannelGap(ch, channelRegion(e).first, samplesTaken(e, channelRegion(e)) - 1);
    }
    cb.copyLength = e.n;
  } else if (e.tagIs(CopyTag::Stereo8)) {
    const int64_t m = e.m();
    takeFrames(e);
    if (e.inStore(e.w())) document::removeWords(doc, e.w(), m);
    cb.copyLength = m;
    doc.dataBytes = doc.lastWord;
    setCutLength(e, static_cast<float>((static_cast<double>(doc.lastWord) - 32) / doc.sampleRate));
    e.state.playback.playTicks = 0;
  } else if (e.tagIs(CopyTag::Mono8) && !e.mono()) {
    copyOneChannel(e);
    e.sel.selLength = e.m();
    Channel ch = markedChannel(e);
    closeChannelGap(ch, e.w(), e.m());
    cb.copyLength = e.m() / 2;
  } else if (e.tagIs(CopyTag::Mono8)) {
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

namespace {

std::int16_t mixWords(std::int16_t a, std::int16_t b) {
  const std::int32_t x = std::int32_t{a} + b;
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(x, -32766, 32766));
}

std::int16_t mixWordBytes(std::int16_t a, std::int16_t b) {
  return joinBytes(mixBytes(highByteOf(a), highByteOf(b)), mixBytes(lowByteOf(a), lowByteOf(b)));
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
  document::growAudio(e.doc, 2 * (first + count));
  for (int64_t k = 0; k < count; ++k) {
    const std::int16_t x = e.get(first + k);
    const std::int16_t b = e.copy.words[k];
    e.set(first + k, !mix ? b : eightBit ? mixWordBytes(x, b) : mixWords(x, b));
  }
}

}  // namespace

// Paste over: the buffer written over the region; the length stays.
void pasteOver(Edit& e, bool mix) {
  const int64_t c = e.copy.copyLength;
  if (e.tagIs(CopyTag::Stereo16))
    pasteWords(e, e.s, std::min(e.n, c) + 1, false, mix);
  else if (e.tagIs(CopyTag::Stereo8))
    pasteWords(e, e.w(), std::min(e.m(), c), true, mix);
  else
    pasteSamples(e, mix);
}

namespace {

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
      document::insertWords(doc, first, shift);
    } else if (first % 2 == 0 && shift % 2 == 0) {
      document::insertWords(doc, first / 2, shift / 2);
    } else {
      // An odd number of bytes: the bytes after the insert move one by one.
      const int64_t bytes = ch.storeFrames();
      doc.samples.resize(doc.samples.upper() + (shift + 1) / 2);
      doc.lastWord = doc.samples.upper();
      for (int64_t f = bytes - 1; f >= first; --f) ch.set(f + shift, ch.get(f));
      if (doc.audioBytes > 0) doc.audioBytes = document::wholeFrames(doc, doc.audioBytes + shift);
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

}  // namespace

// Paste insert: the whole buffer at the region's start; the document grows.
void pasteInsert(Edit& e, const document::UndoSnapshot&) {
  Document& doc = e.doc;
  const int64_t c = e.copy.copyLength;
  const int64_t w = e.w();
  const CopyTag tag = e.copy.copyTag;
  double storeSeconds = 0;  // the length as the store's length counts it
  if (tag == CopyTag::Stereo16) {
    // The c + 1 buffer words replace word s; the words after it follow.
    if (e.inStore(e.s)) {
      document::growAudio(doc, 2 * (e.s + 1));
      document::insertWords(doc, e.s + 1, c);
      for (int64_t j = 0; j <= c; ++j) e.set(e.s + j, e.buf(j));
    }
    storeSeconds = static_cast<double>(doc.lastWord) / (2.0 * doc.sampleRate);
  } else if (tag == CopyTag::Stereo8) {
    // The buffer's frames go in before frame w.
    if (e.inStore(w)) {
      document::growAudio(doc, 2 * w);
      document::insertWords(doc, w, e.bufferSize());
      for (int64_t j = 0; j < e.bufferSize(); ++j) e.set(w + j, e.buf(j));
    }
    storeSeconds = static_cast<double>(doc.lastWord) / doc.sampleRate;
  } else if (tag == CopyTag::Mono16 || tag == CopyTag::Mono8) {
    insertSamples(e);
    storeSeconds = static_cast<double>(doc.lastWord) / doc.sampleRate *
                   (tag == CopyTag::Mono16 ? 0.5
                    : e.mono()             ? 2.0
                                           : 1.0);
  } else {
    return;
  }
  // The whole document in view.
  const float seconds = document::extentSeconds(doc).value_or(static_cast<float>(storeSeconds));
  doc.lengthSeconds = seconds;
  e.state.view.spanMs = roundToInt64(static_cast<double>(seconds) * 1000);
  doc.lengthTicks = seconds;
  showLength(e.state);
}

}  // namespace kelvora::edit
