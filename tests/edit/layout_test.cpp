// Copy, cut and the pastes in the 8-bit and mono layouts and between layouts: each row marks and
// runs words on a document (and, for a paste between documents, on a second one) and names the
// audio words it must leave, with the extent in bytes.

#include <gtest/gtest.h>

#include <numeric>

#include "core/bytes.h"
#include "edit_fixture.h"

namespace kelvora::edit {
namespace {

using testing::Words;

struct Doc {
  int bits = 16;
  int channels = 2;
  Words audio;
  std::int64_t storeWords = 0;  // more than the audio: the silent rest of a loaded file
};

struct Step {
  std::int64_t s;
  std::int64_t n;
  bool left;
  bool right;
  const char* word;
};

struct LayoutCase {
  const char* name;
  Doc doc;
  Step first;
  Doc target;  // no audio: the second step runs on the same document
  Step second;
  Words after;
  std::int64_t audioBytes;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<int> range(int from, int to) {  // from..to-1
  std::vector<int> v(static_cast<std::size_t>(std::max(to - from, 0)));
  std::iota(v.begin(), v.end(), from);
  return v;
}

std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// 8-bit stereo frames: left samples 10 + f, right 100 + f where the lists name frame f; 128 is
// given as -1 (silence).
Words stereo8(const std::vector<int>& left, const std::vector<int>& right) {
  Words w(left.size());
  const auto byte = [](int f, int base) { return f < 0 ? 128 : base + f; };
  for (std::size_t i = 0; i < w.size(); ++i)
    w[i] = joinBytes(byte(right[i], 100), byte(left[i], 10));
  return w;
}

// 8-bit mono samples, two to a word.
Words mono8(const std::vector<int>& samples) {
  Words w(samples.size() / 2);
  for (std::size_t i = 0; i < w.size(); ++i) w[i] = joinBytes(samples[2 * i + 1], samples[2 * i]);
  return w;
}

Words words16(const std::vector<int>& values) {
  return Words(values.begin(), values.end());
}

std::vector<int> silence(int n) {
  return std::vector<int>(static_cast<std::size_t>(n), -1);
}

const Doc kStereo8{8, 2, stereo8(range(0, 12), range(0, 12)), 24};
const Doc kStereo8Long{8, 2, stereo8(range(0, 20), range(0, 20)), 40};
const Doc kMono8{8, 1, mono8(range(50, 74)), 24};
const Doc kNone{};

const LayoutCase kLayouts[] = {
    // The buffer holds exactly the marked frames 2..5; they land on 7..10.
    {"EightBitStereoCopyPastesTheMarkedFrames",
     kStereo8,
     {4, 8, true, true, "copy"},
     kNone,
     {14, 8, true, true, "paste"},
     stereo8(join({range(0, 7), range(2, 6), range(11, 12)}),
             join({range(0, 7), range(2, 6), range(11, 12)})),
     24},
    // Left frames 2..4 go; the left channel's last three samples of audio become silence.
    {"EightBitChannelCutFillsSilence",
     kStereo8,
     {4, 6, true, false, "cut"},
     kNone,
     {0, 0, true, false, "quit"},
     stereo8(join({range(0, 2), range(5, 12), silence(3)}), range(0, 12)),
     24},
    // Left samples 1..9 go in at frame 12, the last over the moved sample 12; the right channel
    // keeps its place and gets silence where the document grew.
    {"EightBitChannelInsertGivesTheOtherChannelSilence",
     kStereo8Long,
     {2, 16, true, false, "copy"},
     kNone,
     {24, 0, true, false, "pasteinsert"},
     stereo8(join({range(0, 12), range(1, 10), range(13, 20)}), join({range(0, 20), silence(8)})),
     56},
    // Pasted past the audio's end: the frames between are silence.
    {"EightBitPastePastTheEndLeavesSilence",
     kStereo8,
     {2, 8, true, true, "copy"},
     kNone,
     {32, 8, true, true, "paste"},
     stereo8(join({range(0, 12), silence(4), range(1, 5)}),
             join({range(0, 12), silence(4), range(1, 5)})),
     40},
    // Samples 4..9 go; the buffer holds 4..10.
    {"EightBitMonoCutTakesTheRegion",
     kMono8,
     {4, 6, true, false, "cut"},
     kNone,
     {0, 0, true, false, "quit"},
     mono8(join({range(50, 54), range(60, 74)})),
     18},
    // One channel's five samples over a longer region of a mono document: only they are written.
    {"ChannelOfStereoIntoMono",
     {16, 2, words16(range(0, 20)), 0},
     {0, 8, true, false, "copy"},
     {16, 1, words16(range(100, 120)), 0},
     {2, 12, true, false, "paste"},
     words16(join({range(100, 102), {0, 2, 4, 6, 8}, range(107, 120)})),
     40},
    // A mono copy of nine samples into the right channel: all nine are written.
    {"MonoIntoChannelOfStereo",
     {16, 1, words16(range(100, 120)), 0},
     {0, 8, true, false, "copy"},
     {16, 2, words16(range(0, 40)), 0},
     {0, 16, false, true, "paste"},
     [] {
       Words w = words16(range(0, 40));
       for (int f = 0; f <= 8; ++f) w[2 * f + 1] = static_cast<std::int16_t>(100 + f);
       return w;
     }(),
     80},
    // One 8-bit channel's samples into an 8-bit mono document, sample by sample.
    {"EightBitChannelIntoEightBitMono",
     kStereo8Long,
     {0, 16, true, false, "copy"},
     kMono8,
     {2, 20, true, false, "paste"},
     mono8(join({range(50, 52), range(10, 19), range(61, 74)})),
     24},
};

class Layouts : public testing::EditTest, public ::testing::WithParamInterface<LayoutCase> {
 protected:
  void loadDoc(const Doc& d) {
    Words store = d.audio;
    store.resize(std::max<std::size_t>(store.size(), static_cast<std::size_t>(d.storeWords)), 0);
    load(d.bits, d.channels, store);
    state.doc.audioBytes = 2 * static_cast<std::int64_t>(d.audio.size());
  }
  void runStep(const Step& s) {
    mark(s.s, s.n, s.left, s.right);
    run(s.word);
  }
};

TEST_P(Layouts, WriteExactlyTheAudioTheyMove) {
  const LayoutCase& c = GetParam();
  loadDoc(c.doc);
  runStep(c.first);
  if (!c.target.audio.empty()) loadDoc(c.target);
  runStep(c.second);
  EXPECT_EQ(state.doc.audioBytes, c.audioBytes);
  const Words s = store();
  ASSERT_GE(s.size(), c.after.size());
  EXPECT_EQ(Words(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(c.after.size())), c.after);
}

INSTANTIATE_TEST_SUITE_P(Rows, Layouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvora::edit
