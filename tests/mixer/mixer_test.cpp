// The mixer without its window: tracks load through the WAV and AIF readers, the mix adds them by
// their levels (rounding ties to even, limited to ±32766) over the longest track's exact length,
// and refusals leave the document as it was.

#include "mixer/mixer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/commands.h"
#include "fileio/wav_reader.h"
#include "support/scripted_prompts.h"
#include "support/test_files.h"

namespace kelvora::mixer {
namespace {

using testing::Bytes;
using testing::ScratchDir;

// Counts yields, so a test can tell a mix paced by the clock from one that yields per frame.
class CountingLoop final : public platform::EventLoop {
 public:
  void yield() override { ++yields; }
  int yields = 0;
};

// Frames of a constant left/right pair.
Bytes constantFrames(std::int64_t frames, std::int16_t left, std::int16_t right) {
  std::vector<std::int16_t> words;
  words.reserve(static_cast<std::size_t>(2 * frames));
  for (std::int64_t f = 0; f < frames; ++f) {
    words.push_back(left);
    words.push_back(right);
  }
  return testing::le16(words);
}

class MixerTest : public ::testing::Test {
 protected:
  MixerTest() {
    services.stopPlayback = [this] { ++stops; };
    // A document of its own, to tell whether a refused command left it.
    state.doc.samples.dimension(7);
    state.doc.samples[3] = 1234;
    state.doc.lastWord = 7;
    state.doc.sampleRate = 8000;
    state.doc.docName = "kept.wav";
    state.doc.filePath = "/somewhere/kept.wav";
    state.doc.bitsPerSample = 8;
    state.doc.channels = 1;
    state.doc.dataBytes = 8;
    state.doc.lengthSeconds = 0.001f;
  }

  std::string writeWav(const std::string& name, int channels, std::uint32_t rate, int bits,
                       const Bytes& data) {
    return dir.write(name, testing::canonicalWav(channels, rate, bits, data));
  }
  // Loads a constant stereo track into row k and ticks it.
  void loadConstant(int k, std::int64_t frames, std::int16_t left, std::int16_t right,
                    std::uint32_t rate = 44100) {
    const std::string path = writeWav("t" + std::to_string(k) + ".wav", 2, rate, 16,
                                      constantFrames(frames, left, right));
    ASSERT_TRUE(loadTrackFrom(tracks, k, services, path).loaded);
    controls[static_cast<std::size_t>(k)].selected = true;
  }
  void expectDocumentKept() const {
    EXPECT_EQ(state.doc.samples.upper(), 7);
    EXPECT_EQ(state.doc.samples[3], 1234);
    EXPECT_EQ(state.doc.sampleRate, 8000);
    EXPECT_EQ(state.doc.docName, "kept.wav");
    EXPECT_EQ(state.doc.filePath, "/somewhere/kept.wav");
    // A track's format never reaches the document: its samples would be saved as that format.
    EXPECT_EQ(state.doc.bitsPerSample, 8);
    EXPECT_EQ(state.doc.channels, 1);
    EXPECT_EQ(state.doc.dataBytes, 8);
    EXPECT_FLOAT_EQ(state.doc.lengthSeconds, 0.001f);
    EXPECT_FALSE(state.doc.modified);
  }

  AppState state;
  platform::ScriptedPrompts prompts;
  CountingLoop loop;
  platform::Services services{prompts, loop};
  int stops = 0;
  ScratchDir dir;
  Tracks tracks;
  Controls controls;
};

// One word of the mix from the levels of each track and its sample.
struct SumCase {
  const char* what;
  std::vector<std::int16_t> samples;  // one track each, the same on both channels
  std::vector<const char*> levels;    // the left level of each track; the right one stays 100
  std::int16_t left;
  std::int16_t right;
};

class MixSumTest : public MixerTest, public ::testing::WithParamInterface<SumCase> {};

TEST_P(MixSumTest, AddsRoundedScaledSamples) {
  const SumCase& c = GetParam();
  for (std::size_t k = 0; k < c.samples.size(); ++k) {
    loadConstant(static_cast<int>(k), 4, c.samples[k], c.samples[k]);
    controls[k].lMixVal = c.levels[k];
  }
  ASSERT_EQ(mix(state, services, tracks, controls), MixResult::Mixed);
  for (int f = 0; f < 4; ++f) {
    EXPECT_EQ(state.doc.samples[2 * f], c.left) << c.what;
    EXPECT_EQ(state.doc.samples[2 * f + 1], c.right) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, MixSumTest,
    ::testing::Values(
        SumCase{"100+100 on 20000 is limited", {20000, 20000}, {"100", "100"}, 32766, 32766},
        SumCase{"negative sums are limited too", {-20000, -20000}, {"100", "100"}, -32766, -32766},
        SumCase{"50+50 on 20000", {20000, 20000}, {"50", "50"}, 20000, 32766},
        SumCase{"33 on 3 rounds 0.99 up", {3}, {"33"}, 1, 3},
        SumCase{"a tie rounds to even: 1.5", {3}, {"50"}, 2, 3},
        SumCase{"a tie rounds to even: 2.5", {5}, {"50"}, 2, 5},
        SumCase{"a negative tie: -2.5", {-5}, {"50"}, -2, -5},
        SumCase{"each track rounds on its own", {3, 3}, {"50", "50"}, 4, 6},
        SumCase{"a level of 0 silences", {-32768}, {"0"}, 0, -32766},
        SumCase{"a decimal level", {1000}, {"12.5"}, 125, 1000},
        SumCase{"a level past the knobs' range is held to it", {300}, {"1e12"}, 302, 300},
        SumCase{"a level below 0 is held to 0", {300}, {"-50"}, 0, 300}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(MixerTest, TenAndFourSecondTracksMakeATenSecondDocument) {
  loadConstant(0, 441000, 100, -100);
  loadConstant(1, 176400, 7, 9);
  state.doc.fileKind = "mp3";  // played through the media layer, not from the store
  ASSERT_EQ(mix(state, services, tracks, controls), MixResult::Mixed);
  // A new WAV document of no file: Play takes it from the store, Save asks for a name.
  EXPECT_EQ(state.doc.fileKind, "wav");
  EXPECT_EQ(state.doc.filePath, "");
  const Document& doc = state.doc;
  EXPECT_EQ(doc.lastWord, 882000);
  EXPECT_EQ(doc.audioBytes, 1764000);
  EXPECT_EQ(doc.sampleRate, 44100);
  EXPECT_EQ(doc.channels, 2);
  EXPECT_EQ(doc.bitsPerSample, 16);
  EXPECT_FLOAT_EQ(doc.lengthSeconds, 10.0f);
  EXPECT_TRUE(doc.modified);
  EXPECT_EQ(state.sel.editCommand, "mixed");
  // Both tracks up to second 4, the first alone after it.
  EXPECT_EQ(doc.samples[2 * 176399], 107);
  EXPECT_EQ(doc.samples[2 * 176399 + 1], -91);
  EXPECT_EQ(doc.samples[2 * 176400], 100);
  EXPECT_EQ(doc.samples[2 * 176400 + 1], -100);
  EXPECT_EQ(doc.samples[2 * 440999 + 1], -100);
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(state.waitPanelVisible);
}

TEST_F(MixerTest, KeepsEverySampleOfALengthInPartSeconds) {
  // 1.3 s and 0.2 s: whole seconds would cut the first one's last 0.3 s off.
  loadConstant(0, 57330, 11, 12);
  loadConstant(1, 8820, 1, 1);
  ASSERT_EQ(mix(state, services, tracks, controls), MixResult::Mixed);
  EXPECT_EQ(state.doc.audioBytes, 57330 * 4);
  EXPECT_EQ(state.doc.samples[2 * 57329], 11);
  EXPECT_EQ(state.doc.samples[2 * 57329 + 1], 12);
  EXPECT_NEAR(state.doc.lengthSeconds, 1.3, 1e-6);
  EXPECT_EQ(tracks[0].lengthText(), "1");
  // The short track shows a length of "0" seconds, yet it is loaded and mixed.
  EXPECT_EQ(tracks[1].lengthText(), "0");
  EXPECT_EQ(state.doc.samples[0], 12);
}

TEST_F(MixerTest, YieldsByTheClockNotPerFrame) {
  loadConstant(0, 441000, 1, 1);
  loop.yields = 0;
  ASSERT_EQ(mix(state, services, tracks, controls), MixResult::Mixed);
  // The wait panel's two yields and at most one per block of frames.
  EXPECT_LE(loop.yields, 2 + 441000 / 4096 + 1);
  EXPECT_GE(loop.yields, 2);
}

TEST_F(MixerTest, NeverLoadedRowAfterALoadedOneRefusesOnceAndIsUnticked) {
  loadConstant(0, 10, 5, 5);
  controls[3].selected = true;
  EXPECT_EQ(mix(state, services, tracks, controls), MixResult::Refused);
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{kRatesDiffer});
  EXPECT_FALSE(controls[3].selected);
  EXPECT_TRUE(controls[0].selected);
  expectDocumentKept();
  EXPECT_EQ(stops, 0);
  EXPECT_EQ(mix(state, services, tracks, controls), MixResult::Mixed);
  EXPECT_EQ(prompts.messages().size(), 1u);
}

TEST_F(MixerTest, NeverLoadedRowBeforeALoadedOneIsOnlyUnticked) {
  controls[0].selected = true;
  loadConstant(2, 10, 5, 5, 22050);
  EXPECT_EQ(mix(state, services, tracks, controls), MixResult::Mixed);
  EXPECT_TRUE(prompts.messages().empty());
  EXPECT_FALSE(controls[0].selected);
  EXPECT_EQ(state.doc.sampleRate, 22050);
}

TEST_F(MixerTest, EachRowOfAnotherRateShowsTheMessage) {
  loadConstant(0, 10, 5, 5, 44100);
  loadConstant(1, 10, 5, 5, 22050);
  loadConstant(2, 10, 5, 5, 44100);
  loadConstant(3, 10, 5, 5, 48000);
  EXPECT_EQ(mix(state, services, tracks, controls), MixResult::Refused);
  EXPECT_EQ(prompts.messages(), (std::vector<std::string>{kRatesDiffer, kRatesDiffer}));
  expectDocumentKept();
}

TEST_F(MixerTest, NothingSelectedChangesNothing) {
  loadConstant(0, 10, 5, 5);
  controls[0].selected = false;
  EXPECT_EQ(mix(state, services, tracks, controls), MixResult::NothingSelected);
  expectDocumentKept();
  EXPECT_EQ(stops, 0);
  EXPECT_TRUE(state.sel.editCommand.empty());
  EXPECT_TRUE(prompts.messages().empty());
}

// A file that is not 16-bit stereo is refused and the row keeps the track it had.
struct RefusedCase {
  const char* what;
  int channels;
  int bits;
  const char* message;
};

class RefusedLoadTest : public MixerTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedLoadTest, KeepsTheTrackAndTheDocument) {
  const RefusedCase& c = GetParam();
  loadConstant(5, 3, 42, 43);
  const std::string path = writeWav("bad.wav", c.channels, 22050, c.bits, Bytes(48, 0x40));
  const LoadOutcome outcome = loadTrackFrom(tracks, 5, services, path);
  EXPECT_FALSE(outcome.loaded);
  EXPECT_FALSE(outcome.reason.empty());
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{c.message});
  EXPECT_EQ(tracks[5].fileName(), "t5.wav");
  EXPECT_EQ(tracks[5].rateText(), "44100");
  EXPECT_EQ(tracks[5].frames, 3);
  EXPECT_EQ(tracks[5].words[2], 42);
  expectDocumentKept();
}

INSTANTIATE_TEST_SUITE_P(Formats, RefusedLoadTest,
                         ::testing::Values(RefusedCase{"8-bit stereo", 2, 8, kNot16BitStereo},
                                           RefusedCase{"16-bit mono", 1, 16, kNot16BitStereo},
                                           RefusedCase{"24-bit stereo", 2, 24, kNot16BitStereo},
                                           RefusedCase{"32-bit stereo", 2, 32, kNot16BitStereo}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(MixerTest, NotAWavFileShowsTheReadersMessage) {
  const std::string path = dir.write("junk.wav", Bytes(100, 7));
  EXPECT_FALSE(loadTrackFrom(tracks, 0, services, path).loaded);
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{fileio::kNotValidWav});
  EXPECT_FALSE(tracks[0].loaded);
  EXPECT_EQ(tracks[0].lengthText(), "0");
  EXPECT_EQ(tracks[0].rateText(), "");
}

TEST_F(MixerTest, FileWrittenByThisProgramLoadsWithItsTrueLengthAndRate) {
  // Saved documents open with a LIST chunk before the format chunk; 2.5 s at 32000 Hz.
  const std::string source = writeWav("src.wav", 2, 32000, 16, constantFrames(80000, -3, 4));
  AppState other;
  platform::ScriptedPrompts otherPrompts;
  platform::Services otherServices{otherPrompts, loop};
  other.doc.pendingPath = source;
  ASSERT_EQ(fileio::open(other, otherServices).result, fileio::OpenResult::Loaded);
  other.doc.tagArtist = "Someone";
  const std::string saved = dir.path("saved.wav").string();
  ASSERT_TRUE(fileio::saveTo(other, otherServices, saved).written);
  ASSERT_EQ(testing::readText(saved).substr(12, 4), "LIST");

  ASSERT_TRUE(loadTrackFrom(tracks, 9, services, saved).loaded);
  EXPECT_EQ(tracks[9].frames, 80000);
  EXPECT_EQ(tracks[9].rateText(), "32000");
  EXPECT_EQ(tracks[9].lengthText(), "2");  // 2.5 rounds to even
  EXPECT_EQ(tracks[9].fileName(), "saved.wav");
  EXPECT_EQ(tracks[9].words[2 * 79999], -3);
  EXPECT_EQ(tracks[9].words[2 * 79999 + 1], 4);
  expectDocumentKept();
}

TEST_F(MixerTest, AifTracksLoadThroughTheAifReader) {
  const Bytes data = {0x12, 0x34, 0xff, 0xfe, 0x00, 0x01, 0x80, 0x00};  // big-endian words
  const std::string path = dir.write("t.aif", testing::aiff(2, 48000, 16, data));
  ASSERT_TRUE(loadTrackFrom(tracks, 0, services, path).loaded);
  EXPECT_EQ(tracks[0].frames, 2);
  EXPECT_EQ(tracks[0].sampleRate, 48000);
  EXPECT_EQ(tracks[0].words[0], 0x1234);
  EXPECT_EQ(tracks[0].words[1], -2);
  EXPECT_EQ(tracks[0].words[3], -32768);
}

TEST_F(MixerTest, LoadDialogWithNoNameDoesNothing) {
  loadConstant(0, 3, 1, 1);
  prompts.choose(std::nullopt);
  EXPECT_FALSE(loadTrack(tracks, 0, services).loaded);
  ASSERT_EQ(prompts.shown().size(), 1u);
  EXPECT_EQ(prompts.shown()[0].text, kTrackFilter);
  EXPECT_EQ(tracks[0].fileName(), "t0.wav");
}

TEST_F(MixerTest, KnobDragFollowsLock) {
  // Lock ticked at start: both knobs take the value.
  EXPECT_TRUE(dragKnob(controls, 2, Side::Left, 37));
  EXPECT_EQ(controls[2].lMixVal, "37");
  EXPECT_EQ(controls[2].rMixVal, "37");
  controls[2].locked = false;
  EXPECT_TRUE(dragKnob(controls, 2, Side::Right, 80.5));
  EXPECT_EQ(controls[2].lMixVal, "37");
  EXPECT_EQ(controls[2].rMixVal, "80.5");
  // Just left of the scale counts as 0; further out or past its end nothing moves.
  EXPECT_TRUE(dragKnob(controls, 2, Side::Left, -0.2));
  EXPECT_EQ(controls[2].lMixVal, "0");
  EXPECT_FALSE(dragKnob(controls, 2, Side::Left, -1));
  EXPECT_FALSE(dragKnob(controls, 2, Side::Left, 101));
  EXPECT_EQ(controls[2].lMixVal, "0");
  EXPECT_DOUBLE_EQ(knobLeftTwips("100"), 1555);
  EXPECT_DOUBLE_EQ(knobLeftTwips("0"), 55);
}

// The window double: a mix runs while the main window waits, or the user closes it.
class FakeWindow final : public WaitableWindow {
 public:
  void show() override {
    shown = true;
    open = true;
  }
  bool isOpen() const override { return open; }
  bool shown = false;
  bool open = false;
};

class ActingLoop final : public platform::EventLoop {
 public:
  void yield() override {
    if (act) act();
  }
  std::function<void()> act;
};

TEST_F(MixerTest, OpeningWaitsForTheMixThenShowsIt) {
  loadConstant(0, 88200, 1, 1);
  FakeWindow window;
  ActingLoop acting;
  platform::Services waiting{prompts, acting};
  int turns = 0;
  acting.act = [&] {
    if (++turns == 3) mix(state, services, tracks, controls);
  };
  state.view.viewStart = 500;
  EXPECT_EQ(openMixer(state, waiting, window), WindowOutcome::Mixed);
  EXPECT_TRUE(window.shown);
  EXPECT_EQ(state.view.viewStart, 0);
  EXPECT_EQ(state.view.spanMs, 2000);
  EXPECT_EQ(state.texts.total, "0:02");
}

TEST_F(MixerTest, OpeningEndsWhenTheWindowCloses) {
  FakeWindow window;
  ActingLoop acting;
  platform::Services waiting{prompts, acting};
  acting.act = [&] { window.open = false; };
  state.sel.editCommand = "cut";
  EXPECT_EQ(openMixer(state, waiting, window), WindowOutcome::Closed);
  EXPECT_TRUE(state.sel.editCommand.empty());
  expectDocumentKept();
}

TEST_F(MixerTest, CancelAtTheSavePromptShowsNoWindow) {
  state.doc.modified = true;
  prompts.answer(platform::Answer::Cancel);
  FakeWindow window;
  EXPECT_EQ(openMixer(state, services, window), WindowOutcome::Cancelled);
  EXPECT_FALSE(window.shown);
}

}  // namespace
}  // namespace kelvora::mixer
