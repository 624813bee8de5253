// Random sequences of marks, buffer commands and conversions in every layout, each step checked
// against a small model that holds the document as plain samples of its own layout (interleaved
// frames; 8-bit samples 0..255) with the store's silent rest after them: after every step the
// audio, the extent (whole frames), the store's size and the copy buffer must equal the model's.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "core/bytes.h"
#include "dsp/conversion.h"
#include "edit_fixture.h"

#ifndef KELVORA_MODEL_SEED
// A build can define KELVORA_MODEL_SEED to draw other sequences. A fixed seed replays the same
// steps on every run, so the step named in a failure message can be rerun.
#define KELVORA_MODEL_SEED 20261213
#endif

namespace kelvora::edit {
namespace {

using std::int64_t;
using testing::Words;

// The document as the model sees it.
struct Model {
  // Starts at the engine's usual layout. The test sets both bits and channels before any step.
  int bits = 16;
  int channels = 2;
  std::vector<int> audio;  // samples, frames interleaved
  // Counts the engine's whole store: the audio plus its silent rest. After each step it must equal
  // samples.upper() + 1.
  int64_t storeWords = 0;
  // Either "none" or the copy's need string, such as "16S" or "8M". It is compared with the text
  // of the engine's copy tag.
  std::string tag = "none";
  std::vector<int> buffer;  // 16S words, 8S frame words, one channel's samples for M tags
  // Compared with the engine's copyLength only while the tag is not "none". A paste is refused
  // while this is 3 or less.
  int64_t copyLength = 0;

  bool eight() const { return bits == 8; }
  bool mono() const { return channels == 1; }
  // 8-bit samples are unsigned, so their silence is the midpoint 128. grow pads with this value.
  int silence() const { return eight() ? 128 : 0; }
  // Samples the store holds (8-bit: two per word).
  int64_t storeSamples() const { return eight() ? 2 * storeWords : storeWords; }
  // Integer division drops a trailing partial frame, for example 7 stereo samples give 3 frames.
  int64_t frames() const { return static_cast<int64_t>(audio.size()) / channels; }
  int64_t storeFrames() const { return storeSamples() / channels; }
  // Reads past the audio give 0, which matches the zero words the store is loaded with.
  int at(int64_t i) const {
    return i < static_cast<int64_t>(audio.size()) ? audio[static_cast<std::size_t>(i)] : 0;
  }
  // The audio grows to `samples` (whole frames, within the store), silence between.
  void grow(int64_t samples) {
    // Rounds up to whole frames, then caps at the store. For example, in stereo 7 samples become
    // 8, but with storeFrames() 3 the result is 6.
    samples = std::min((samples + channels - 1) / channels * channels, storeFrames() * channels);
    // Only grows: a smaller request never shortens the audio.
    if (samples > static_cast<int64_t>(audio.size()))
      audio.resize(static_cast<std::size_t>(samples), silence());
  }
  // Words from `at` on removed from the store: the audio among them goes.
  void removeWords(int64_t at, int64_t count) {
    // A start outside the store is pulled back inside it.
    at = std::clamp<int64_t>(at, 0, storeWords);
    // At least one word always stays. With storeWords 10, at 0 and count 20 the count becomes
    // min(20, 10, 9) = 9.
    count = std::min({std::max<int64_t>(count, 0), storeWords - at, storeWords - 1});
    if (count <= 0) return;
    const int perWord = eight() ? 2 : 1;
    // Converts words to samples at two per word for 8-bit. Words past the audio only shrink the
    // silent rest.
    const int64_t a = std::min(at * perWord, static_cast<int64_t>(audio.size()));
    const int64_t b = std::min((at + count) * perWord, static_cast<int64_t>(audio.size()));
    audio.erase(audio.begin() + a, audio.begin() + b);
    // A 16-bit stereo removal of an odd word count leaves half a frame, and this drops it.
    audio.resize(audio.size() / static_cast<std::size_t>(channels) *
                 static_cast<std::size_t>(channels));
    storeWords -= count;
  }
};

// s and n are the region's start and length in engine units (bytes for 8-bit); left and right are
// the marked channels; word is the command.
struct Step {
  int64_t s;
  int64_t n;
  bool left;
  bool right;
  std::string word;
};

// The prepared region: even, and limited to the store.
void prepare(const Model& m, Step& st) {
  // The start is rounded up to even, for example 5 becomes 6.
  if (st.s % 2 != 0) ++st.s;
  // A 16-bit start stays below the last word and even: storeWords 11 or 12 both cap s at 10.
  if (!m.eight() && st.s > m.storeWords - 1) st.s = (m.storeWords - 1) / 2 * 2;
  if (st.n % 2 != 0) ++st.n;
  const int64_t units = m.eight() ? 2 * m.storeWords : m.storeWords;
  // An 8-bit start past the store is clipped to the store's byte count, rounded up to even.
  if (st.s > units) st.s = units + units % 2;
  const int64_t room = units - st.s;
  // Rounding the room up to even can leave the region one unit past the store when the room is
  // odd.
  if (st.n > room) st.n = room + room % 2;
}

// Mirrors one buffer command on the model. The step is taken by value so that prepare's clipping
// stays local.
void apply(Model& m, Step st) {
  prepare(m, st);
  // On a mono document, marking both channels still counts as one channel, so the tag becomes "M".
  const bool both = st.left && st.right && !m.mono();
  // A right mark alone on a mono document selects nothing.
  const bool any = st.left || (st.right && !m.mono());
  const std::string need = std::to_string(m.bits) + (both ? "S" : "M");
  // Channel 1 is used only when the right channel alone is marked on a stereo document.
  const int ch = !m.mono() && st.right && !st.left ? 1 : 0;
  // In stereo, two units make a frame: 16-bit s words give s/2 frames, and 8-bit s bytes give s/2
  // frames.
  const int64_t first = m.mono() ? st.s : st.s / 2;
  // Counts the region's end point too, so mono n = 4 gives 5 frames.
  const int64_t count = (m.mono() ? st.n : st.n / 2) + 1;
  const int64_t w = st.s / 2;
  const int64_t half = st.n / 2;
  // Callers keep f below frames(). Frames past the audio are first brought in by grow.
  const auto sample = [&](int64_t f) -> int& {
    return m.audio[static_cast<std::size_t>(f * m.channels + ch)];
  };
  // Builds an 8-bit stereo frame's word with the left sample at 2f as the low byte and the right
  // sample as the high byte, the same packing the store uses.
  const auto frameWord = [&](int64_t f) {
    return static_cast<int>(joinBytes(m.at(2 * f + 1), m.at(2 * f)));
  };
  // Copies at most taken samples of channel ch from frame first. The buffer comes out empty when
  // first lies past the audio.
  const auto takeChannel = [&](int64_t taken) {
    m.buffer.clear();
    for (int64_t k = 0; k < std::min(taken, m.frames() - first); ++k)
      m.buffer.push_back(m.at((first + k) * m.channels + ch));
  };
  const bool cut = st.word == "cut";
  if (st.word == "copy" || cut) {
    // Nothing is marked, so only the tag resets; the buffer and copyLength keep their old values.
    if (!any) {
      m.tag = "none";
      return;
    }
    m.tag = need;
    int64_t n = st.n;
    // A 16-bit region ends one word short of the last word, and stereo keeps whole frames. For
    // example, storeWords 20, s 10 and n 12 give n 9, then 8.
    if (!m.eight() && st.s + n > m.storeWords - 1) {
      n = m.storeWords - 1 - st.s;
      if (!m.mono()) n -= n % 2;
    }
    if (need == "16S") {
      // A 16-bit cut of two words or fewer fills the buffer with zeros and leaves both copyLength
      // and the store as they were.
      if (cut && n <= 2) {
        m.buffer.assign(static_cast<std::size_t>(st.n + 1), 0);
        return;
      }
      // The buffer is sized from the prepared length even when n was cut back. Entries past n + 1
      // stay 0.
      m.buffer.assign(static_cast<std::size_t>(st.n + 1), 0);
      if (n > 2)
        for (int64_t k = 0; k <= n; ++k) m.buffer[static_cast<std::size_t>(k)] = m.at(st.s + k);
      m.copyLength = n;
      // A cut at word 0 starts at word 1, so word 0 always survives.
      if (cut) m.removeWords(st.s > 0 ? st.s : 1, n);
    } else if (need == "16M") {
      // The frames in the region, with one fewer for the right channel. Stereo n = 8 gives 5 for
      // the left channel and 4 for the right.
      const int64_t nominal = (m.mono() ? n : n / 2) + 1 - (!m.mono() && ch == 1 ? 1 : 0);
      if (m.mono() && cut && n <= 2) {
        m.buffer.assign(static_cast<std::size_t>(st.n + 1), 0);
        return;
      }
      // A stereo region of two words or fewer copies nothing.
      takeChannel(!m.mono() && n <= 2 ? 0 : nominal);
      m.copyLength = n;
      if (cut && m.mono()) m.removeWords(st.s > 0 ? st.s : 1, n);
      // A single-channel stereo cut keeps the store's size. The channel's later samples move down
      // by nominal - 1 frames and its tail becomes 0, while the other channel stays.
      if (cut && !m.mono() && n >= 3) {
        const int64_t shift = nominal - 1;
        const int64_t end = m.frames();
        for (int64_t f = first; f + shift < end; ++f) sample(f) = sample(f + shift);
        for (int64_t f = std::max(first, end - shift); f < end; ++f) sample(f) = 0;
      }
    } else if (need == "8S") {
      // 8S holds one word per frame from frame w, and stops at the audio's end.
      m.buffer.clear();
      for (int64_t k = 0; k < std::min(half, m.frames() - w); ++k)
        m.buffer.push_back(frameWord(w + k));
      m.copyLength = half;
      if (cut && w < m.storeWords) m.removeWords(w, half);
    } else {
      // The 8M case. With n = 16, 17 samples are taken, copyLength is 4, and a paste is just
      // allowed.
      takeChannel(count);
      m.copyLength = half / 2;
      if (cut && m.mono() && w < m.storeWords) m.removeWords(w, half);
      // Here the shift is half frames and the vacated tail gets 8-bit silence, 128.
      if (cut && !m.mono()) {
        const int64_t end = m.frames();
        for (int64_t f = first; f + half < end; ++f) sample(f) = sample(f + half);
        for (int64_t f = std::max(first, end - half); f < end; ++f) sample(f) = 128;
      }
    }
    return;
  }
  // The pastes: refused unless the tag matches the marked channels, or with a short buffer.
  if (!any || m.tag != need || m.copyLength <= 3) return;
  const auto bufN = static_cast<int64_t>(m.buffer.size());
  const bool mix = st.word == "pastemix";
  // 16-bit sums clamp to plus or minus 32766, so 30000 + 10000 gives 32766. 8-bit samples go
  // through mixBytes with the buffer sample first.
  const auto mixed = [&](int a, int b) {
    return m.eight() ? mixBytes(b, a) : std::clamp(a + b, -32766, 32766);
  };
  if (st.word == "paste" || mix) {
    if (need == "16S" || need == "8S") {
      const int64_t firstWord = need == "16S" ? st.s : w;
      // 16S pastes min(n, copyLength) + 1 words, 8S pastes min(half, copyLength).
      int64_t words =
          need == "16S" ? std::min(st.n, m.copyLength) + 1 : std::min(half, m.copyLength);
      // Also limited by the buffer and the store's end: with storeWords 20, firstWord 18 and 9
      // words, only 2 are pasted.
      words = std::clamp<int64_t>(std::min(words, bufN), 0, m.storeWords - firstWord);
      if (words <= 0) return;
      const int perWord = m.eight() ? 2 : 1;
      m.grow((firstWord + words) * perWord);
      for (int64_t k = 0; k < words; ++k) {
        const int b = m.buffer[static_cast<std::size_t>(k)];
        for (int p = 0; p < perWord; ++p) {
          int& x = m.audio[static_cast<std::size_t>((firstWord + k) * perWord + p)];
          // Each 8-bit word gives two samples, its low byte first.
          const int v = perWord == 1 ? b
                        : p == 0     ? lowByteOf(static_cast<std::int16_t>(b))
                                     : highByteOf(static_cast<std::int16_t>(b));
          x = mix ? mixed(x, v) : v;
        }
      }
    } else {
      int64_t n = st.n;
      // An 8-bit channel paste is limited to four times copyLength. For example, copyLength 4 and
      // n 40 give n 16, so a mono paste writes 17 samples.
      if (m.eight() && 4 * m.copyLength < n) n = 4 * m.copyLength;
      const int64_t target = (m.mono() ? n : n / 2) + 1;
      // Also limited by the buffer and by the frames left in the store from first on.
      const int64_t k1 = std::clamp<int64_t>(std::min(target, bufN), 0, m.storeFrames() - first);
      if (k1 <= 0) return;
      m.grow((first + k1) * m.channels);
      for (int64_t k = 0; k < k1; ++k)
        sample(first + k) = mix ? mixed(sample(first + k), m.buffer[static_cast<std::size_t>(k)])
                                : m.buffer[static_cast<std::size_t>(k)];
    }
    return;
  }
  // Paste insert.
  if (need == "16S") {
    // A start past the last word inserts nothing.
    if (st.s > m.storeWords - 1) return;
    m.grow(st.s + 2);
    const int64_t c = m.copyLength;
    // c zeros go in after word s. The loop below then writes c + 1 buffer words from s, so the old
    // word s is lost and the old word s + 1 moves to s + c + 1.
    m.audio.insert(m.audio.begin() + st.s + 1, static_cast<std::size_t>(c), 0);
    m.storeWords += c;
    for (int64_t j = 0; j <= c; ++j)
      m.audio[static_cast<std::size_t>(st.s + j)] =
          j < bufN ? m.buffer[static_cast<std::size_t>(j)] : 0;
  } else if (need == "8S") {
    // A start word past the last word inserts nothing.
    if (w > m.storeWords - 1) return;
    m.grow(2 * w);
    std::vector<int> bytes;
    for (const int b : m.buffer) {
      bytes.push_back(lowByteOf(static_cast<std::int16_t>(b)));
      bytes.push_back(highByteOf(static_cast<std::int16_t>(b)));
    }
    // The buffer's frames go in before frame w, and nothing is overwritten.
    m.audio.insert(m.audio.begin() + 2 * w, bytes.begin(), bytes.end());
    m.storeWords += bufN;
  } else {
    // An empty buffer, or a start at or past the store's frames, inserts nothing.
    if (bufN == 0 || first >= m.storeFrames()) return;
    const int64_t shift = bufN - 1;
    m.grow(first * m.channels);
    if (m.mono()) {
      // Only shift zeros go in, so the last buffer sample lands on the old sample at first. For
      // 8-bit the store grows by (shift + 1) / 2 words: a shift of 17 adds 9.
      m.audio.insert(m.audio.begin() + first, static_cast<std::size_t>(shift), 0);
      m.storeWords += m.eight() ? (shift + 1) / 2 : shift;
    } else {
      const int64_t end = m.frames();
      // Each frame is two words in 16-bit and one word in 8-bit.
      m.storeWords += shift * (m.eight() ? 1 : 2);
      m.grow((end + shift) * 2);
      // Runs from the end backwards so that each sample is moved before it is overwritten. Only
      // channel ch moves; the other channel's new frames get silence from grow.
      for (int64_t f = end - 1; f >= first; --f) sample(f + shift) = sample(f);
    }
    m.grow((first + bufN) * m.channels);
    for (int64_t k = 0; k < bufN; ++k) sample(first + k) = m.buffer[static_cast<std::size_t>(k)];
  }
}

// The whole-document conversions the sequences mix in: reverse, invert and (stereo) swap.
const std::pair<const char*, Conversion> kProcessing[] = {
    {"reverse", Conversion::Reverse}, {"invert", Conversion::Invert}, {"swap", Conversion::Swap}};

// The model's reverse, invert and swap on the whole audio. The store size is taken from the engine
// afterwards.
void process(Model& m, Conversion c) {
  std::vector<int>& a = m.audio;
  const auto frames = static_cast<std::ptrdiff_t>(m.frames());
  if (c == Conversion::Reverse) {
    // Whole frames change places, so each frame's channels keep their order.
    for (std::ptrdiff_t f = 0; f < frames / 2; ++f)
      for (int ch = 0; ch < m.channels; ++ch)
        std::swap(a[static_cast<std::size_t>(f * m.channels + ch)],
                  a[static_cast<std::size_t>((frames - 1 - f) * m.channels + ch)]);
  } else if (c == Conversion::Invert) {
    // 8-bit inversion maps 1 to 255 and keeps 0 and 128. 16-bit inversion keeps -32768, whose
    // negation does not fit in 16 bits.
    for (int& x : a) x = m.eight() ? (x == 0 ? 0 : 256 - x) : (x == -32768 ? x : -x);
  } else if (c == Conversion::Swap && !m.mono()) {
    // Mono documents are left as they are.
    for (std::ptrdiff_t f = 0; f < frames; ++f)
      std::swap(a[static_cast<std::size_t>(2 * f)], a[static_cast<std::size_t>(2 * f + 1)]);
  }
}

// The engine's audio as the model holds it.
std::vector<int> audioOf(const Document& doc) {
  std::vector<int> v;
  // audioBytes counts one byte per 8-bit sample and two per 16-bit sample.
  const int64_t samples = doc.bitsPerSample == 8 ? doc.audioBytes : doc.audioBytes / 2;
  for (int64_t i = 0; i < samples; ++i) {
    const std::int16_t word =
        doc.samples[static_cast<std::size_t>(doc.bitsPerSample == 8 ? i / 2 : i)];
    // For 8-bit, even samples are the word's low byte and odd samples its high byte.
    v.push_back(doc.bitsPerSample == 16 ? word : i % 2 != 0 ? highByteOf(word) : lowByteOf(word));
  }
  return v;
}

// Adds nothing to the fixture; it gives the test its own suite name.
class ModelTest : public testing::EditTest {};

TEST_F(ModelTest, RandomEditSequencesFollowTheModel) {
  std::mt19937 rng(KELVORA_MODEL_SEED);
  // Both bounds are inclusive.
  const auto pick = [&](int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
  };
  const char* words[] = {"copy", "cut", "paste", "pasteinsert", "pastemix"};
  for (int sequence = 0; sequence < 200; ++sequence) {
    Model m;
    m.bits = pick(0, 1) != 0 ? 16 : 8;
    m.channels = static_cast<int>(pick(1, 2));
    // Between 6 and 40 frames, so some documents are shorter than one region.
    const int64_t frames = pick(6, 40);
    for (int64_t i = 0; i < frames * m.channels; ++i)
      m.audio.push_back(m.eight() ? static_cast<int>(pick(0, 255))
                                  : static_cast<int>(pick(-30000, 30000)));
    // The store holds twice the audio, the rest silent, as a loaded file's does.
    const int64_t audioWords = m.eight() ? (frames * m.channels + 1) / 2 : frames * m.channels;
    m.storeWords = 2 * audioWords;
    Words store(static_cast<std::size_t>(m.storeWords), 0);
    for (int64_t i = 0; i < static_cast<int64_t>(m.audio.size()); ++i) {
      const int v = m.audio[static_cast<std::size_t>(i)];
      std::int16_t& word = store[static_cast<std::size_t>(m.eight() ? i / 2 : i)];
      // For 8-bit, an odd sample goes into the high byte and an even one into the low byte, each
      // keeping the other byte already in the word.
      word = !m.eight()   ? static_cast<std::int16_t>(v)
             : i % 2 != 0 ? joinBytes(v, lowByteOf(word))
                          : joinBytes(highByteOf(word), v);
    }
    load(m.bits, m.channels, store);
    state.doc.audioBytes = static_cast<int64_t>(m.audio.size()) * (m.eight() ? 1 : 2);
    // An empty copy buffer matches the model's starting tag, "none".
    state.copy = CopyBuffer{};
    for (int step = 0; step < 30; ++step) {
      const int64_t units = m.eight() ? 2 * m.storeWords : m.storeWords;
      // The start may run up to 8 units past the store, which exercises the clipping in prepare.
      Step st{pick(0, units + 8), pick(0, 40), true, false, words[pick(0, 4)]};
      // 0 marks the left channel, 1 both and 2 the right. Mono always marks the left channel only.
      const int64_t channels = m.mono() ? 0 : pick(0, 2);
      st.left = channels != 2;
      st.right = channels != 0;
      // About one step in eight is a conversion instead of a buffer command.
      if (pick(0, 7) == 0) {
        const auto& [name, option] = kProcessing[pick(0, 2)];
        st.word = name;
        state.conversion.ticked = option;
        ASSERT_EQ(dsp::applyConversion(state, services), dsp::ConversionResult::Done);
        process(m, option);
        // The conversions size the store by their own length rules, checked elsewhere.
        m.storeWords = state.doc.samples.upper() + 1;
      } else {
        // The engine and the model get the same unprepared step, because apply clips it as the
        // engine does.
        mark(st.s, st.n, st.left, st.right);
        run(st.word);
        apply(m, st);
      }
      const std::string what = "sequence " + std::to_string(sequence) + " step " +
                               std::to_string(step) + " " + st.word + " " + std::to_string(st.s) +
                               "+" + std::to_string(st.n) + (st.left ? " L" : "") +
                               (st.right ? " R" : "");
      // The extent must always be a whole number of frames.
      ASSERT_EQ(state.doc.audioBytes % state.doc.bytesPerFrame(), 0) << what;
      // A document cut down to no audio at all has no extent left to check.
      if (m.audio.empty()) break;
      const std::vector<int> audio = audioOf(state.doc);
      // Only locates the first differing sample for the failure message.
      const auto diff = std::mismatch(audio.begin(), audio.end(), m.audio.begin(), m.audio.end());
      ASSERT_EQ(audio, m.audio) << what << ": " << audio.size() << " samples, the model "
                                << m.audio.size() << ", first difference at "
                                << diff.first - audio.begin();
      ASSERT_EQ(state.doc.samples.upper() + 1, m.storeWords) << what;
      ASSERT_EQ(testing::tagText(state.copy.copyTag), m.tag) << what;
      // A copy that resets the tag to "none" leaves the buffer, so the buffer is compared only
      // while a tag is set.
      if (m.tag != "none") {
        ASSERT_EQ(std::vector<int>(state.copy.words.begin(), state.copy.words.end()), m.buffer)
            << what;
        ASSERT_EQ(state.copy.copyLength, m.copyLength) << what;
      }
    }
  }
}

}  // namespace
}  // namespace kelvora::edit
