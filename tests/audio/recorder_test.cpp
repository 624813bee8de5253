// The recorder over a capture device the test feeds by hand, so lengths are exact.

#include "audio/recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "fileio/commands.h"
#include "support/test_files.h"

#include "platform/event_loop.h"
#include "platform/sound/null_sound_device.h"
#include "support/scripted_prompts.h"

namespace kelvora::audio {
namespace {

using platform::Answer;

// Frames appear only when the test feeds them: frame i of the feed holds the value i & 0x7fff
// on every channel.
class FedCapture final : public platform::CaptureBuffer {
 public:
  // Holds the descriptor the recorder asked for; nothing is captured until start() sets `running`.
  explicit FedCapture(const platform::SoundBufferDesc& d) : desc_(d) {}
  const platform::SoundBufferDesc& desc() const override { return desc_; }
  platform::DeviceResult start() override {
    running = true;
    return {};
  }
  platform::DeviceResult stop() override {
    running = false;
    return {};
  }
  // Counts every word fed so far, two bytes each, with no cap at `desc_.bytes`, so the recorder
  // can see more audio than the capture was sized for.
  std::int64_t capturedBytes() const override {
    return static_cast<std::int64_t>(words.size()) * 2;
  }
  // Fails when `out` cannot hold `bytes`; words asked for past what was fed read back as zero.
  platform::DeviceResult read(std::span<std::int16_t> out, std::int64_t bytes) const override {
    if (static_cast<std::int64_t>(out.size()) * 2 < bytes)
      return platform::DeviceResult::failure("short");
    for (std::int64_t i = 0; i < bytes / 2; ++i)
      out[static_cast<std::size_t>(i)] =
          i < static_cast<std::int64_t>(words.size()) ? words[static_cast<std::size_t>(i)] : 0;
    return {};
  }
  // Frames fed before start() or after stop() are dropped. `fed` carries on across calls, so
  // feeding 441000 then 114660 frames ends on frame 555659, whose words hold 555659 & 0x7fff.
  void feed(std::int64_t frames) {
    if (!running) return;
    for (std::int64_t f = 0; f < frames; ++f, ++fed)
      for (int c = 0; c < desc_.format.channels; ++c)
        words.push_back(static_cast<std::int16_t>(fed & 0x7fff));
  }

  platform::SoundBufferDesc desc_;
  std::vector<std::int16_t> words;
  std::int64_t fed = 0;
  bool running = false;
};

// Hands out FedCapture buffers and keeps a raw pointer to the newest in `last`, so tests can feed
// it while the recorder holds it.
class FedDevice final : public platform::CaptureDevice {
 public:
  std::string name() const override { return "fed"; }
  platform::CreatedCapture createBuffer(const platform::SoundBufferDesc& d) override {
    // With `refuse` set, no buffer is made and `last` stays null, which the refusal tests check.
    if (refuse) return {nullptr, platform::DeviceResult::failure("The input is busy.")};
    auto b = std::make_unique<FedCapture>(d);
    last = b.get();
    return {std::move(b), {}};
  }
  FedCapture* last = nullptr;
  bool refuse = false;
};

struct RecRig {
  // Stop requests from commands reach this rig's own player and state, because the lambda holds
  // `this`.
  RecRig() {
    services.stopPlayback = [this] { player.stop(state, services); };
  }
  bool start() { return recorder.start(state, services); }
  void stop() { recorder.stop(state, services); }

  // A 16-bit WAV document as Open leaves it.
  void loadWav(int channels, int rate, int seconds) {
    // `lastWord` is set to the byte count as Open leaves it; for example, 3 s of 44100 Hz stereo
    // gives 3 × 44100 × 2 × 2 = 529200.
    Document& doc = state.doc;
    doc.bitsPerSample = 16;
    doc.channels = channels;
    doc.sampleRate = rate;
    doc.audioBytes = static_cast<std::int64_t>(seconds) * rate * channels * 2;
    doc.lastWord = doc.audioBytes;
    doc.dataBytes = doc.audioBytes;
    doc.samples.dimension(doc.lastWord);
    doc.lengthSeconds = static_cast<float>(seconds);
    doc.fileKind = "wav";
    resetView(state);
  }

  // On the manual clock the overdub's playback moves only when a test calls advanceMs.
  platform::NullSoundDevice output{platform::NullSoundDevice::Clock::Manual, 44100};
  platform::NullMediaLayer media;
  Player player{output, media};
  FedDevice capture;
  // The recorder gets the player so that an overdub can sound the loaded document while capturing.
  Recorder recorder{capture, player};
  AppState state;
  platform::ScriptedPrompts prompts;
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
};

// 12.6 s of 44100 Hz stereo with nothing loaded: the capture is sized for 300 s, and all of the
// 12.6 s arrives in the document while the length shows 12 s.
TEST(Recorder, PlainRecordingKeepsEveryFrame) {
  RecRig rig;
  ASSERT_TRUE(rig.start());
  const AppState& s = rig.state;
  EXPECT_TRUE(s.playback.recording);
  EXPECT_TRUE(s.playback.timerOn);
  EXPECT_TRUE(rig.recorder.panel().ripLabelVisible);
  EXPECT_FALSE(rig.recorder.panel().startEnabled);
  EXPECT_TRUE(rig.recorder.panel().stopEnabled);
  ASSERT_NE(rig.capture.last, nullptr);
  // With nothing loaded the capture is sized for 300 s: 300 × 44100 frames × 4 bytes, where 4 is
  // the block align of 16-bit stereo.
  EXPECT_EQ(rig.capture.last->desc().bytes, 300LL * 44100 * 4);
  EXPECT_EQ(rig.capture.last->desc().format.blockAlign, 4);

  // 441000 frames are 10 s at 44100 Hz; at 5 ticks a second that makes 50 ticks and "0:10".
  rig.capture.last->feed(441000);
  EXPECT_FALSE(rig.recorder.tick(rig.state, rig.services));
  EXPECT_EQ(s.playback.playTicks, 50);
  EXPECT_EQ(s.texts.nnow, "0:10");
  rig.capture.last->feed(114660);  // 12.6 s in all
  rig.stop();
  EXPECT_FALSE(s.playback.recording);
  EXPECT_FALSE(s.playback.timerOn);
  EXPECT_EQ(s.doc.lengthSeconds, 12);
  // After recording, `lastWord` counts words: 555660 frames × 2 channels. `audioBytes` is twice
  // that, and the length is floored from 12.6 to 12.
  EXPECT_EQ(s.doc.lastWord, 555660 * 2);
  EXPECT_EQ(s.doc.audioBytes, 555660 * 4);
  ASSERT_GE(s.doc.samples.size(), 555660u * 2);
  EXPECT_EQ(s.doc.samples.data()[2 * 555659], 555659 & 0x7fff);  // the last frame captured
  EXPECT_EQ(s.doc.docName, "untitled");
  EXPECT_EQ(s.doc.fileKind, "wav");
  EXPECT_EQ(s.texts.caption, "Kelvora  | File:: untitled");
  EXPECT_TRUE(s.doc.modified);
  EXPECT_TRUE(rig.recorder.panel().startEnabled);
  EXPECT_FALSE(rig.recorder.panel().ripLabelVisible);
  EXPECT_TRUE(rig.prompts.messages().empty());
}

// A recording longer than the capture was sized for grows rather than wraps.
TEST(Recorder, LongerThanTheBufferLosesNothing) {
  RecRig rig;
  rig.loadWav(2, 44100, 3);
  rig.recorder.panel().sampleRate = "8000";
  rig.recorder.panel().stereo = false;
  ASSERT_TRUE(rig.start());
  // With a 3 s document loaded, the capture is sized from its 3 s at the panel's 8000 Hz mono: 3 ×
  // 8000 × 2 = 48000 bytes.
  EXPECT_EQ(rig.capture.last->desc().bytes, 3 * 8000 * 2);
  // 40017 frames are 5 s plus 17 frames, well past the 24000 frames the descriptor holds.
  rig.capture.last->feed(5 * 8000 + 17);
  rig.stop();
  EXPECT_EQ(rig.state.doc.lengthSeconds, 5);
  EXPECT_EQ(rig.state.doc.channels, 1);
  EXPECT_EQ(rig.state.doc.sampleRate, 8000);
  EXPECT_EQ(rig.state.doc.lastWord, 40017);
  EXPECT_EQ(rig.state.doc.samples.data()[40016], 40016 & 0x7fff);
}

TEST(Recorder, RefusalsChangeNothing) {
  {
    RecRig rig;
    rig.loadWav(2, 44100, 3);
    // Rip mode with no CD track shows one prompt and creates no capture.
    rig.recorder.panel().setRip(true);
    EXPECT_FALSE(rig.start());
    ASSERT_EQ(rig.prompts.shown().size(), 1u);
    EXPECT_EQ(rig.prompts.shown()[0].text, kNoCdTrack);
    EXPECT_EQ(rig.prompts.shown()[0].title, kNoCdTrackTitle);
    EXPECT_FALSE(rig.state.playback.recording);
    EXPECT_EQ(rig.capture.last, nullptr);
  }
  {
    RecRig rig;
    rig.recorder.panel().setOverdub(true);
    // Overdub with nothing loaded asks first; Cancel leaves the default document's 1 s length
    // untouched.
    rig.prompts.answer(Answer::Cancel);
    EXPECT_FALSE(rig.start());
    EXPECT_EQ(rig.prompts.shown().back().title, kNoDubTrackTitle);
    EXPECT_EQ(rig.capture.last, nullptr);
    EXPECT_EQ(rig.state.doc.lengthSeconds, 1.0f);
  }
  {
    RecRig rig;
    rig.capture.refuse = true;
    EXPECT_FALSE(rig.start());
    EXPECT_EQ(rig.prompts.messages(), std::vector<std::string>{"The input is busy."});
    EXPECT_FALSE(rig.state.playback.recording);
    EXPECT_FALSE(rig.state.playback.timerOn);
  }
}

// A take not yet saved is never recorded over: Start Recording offers its save in every mode,
// and Cancel or a save that cannot hold the take (8000 Hz mono named for AIF) keeps it, with
// nothing recorded and nothing written.
TEST(Recorder, ATakeIsSavedOrKeptBeforeTheNextRecording) {
  testing::ScratchDir dir;
  struct Row {
    const char* name;
    bool overdub;
    Answer answer;
    // A null `chosen` means no Save dialog is expected. An empty one means the dialog is
    // cancelled, scripted below as an empty optional.
    const char* chosen;  // in Save's dialog after Yes
    bool records;
    std::vector<std::string> messages;
  };
  const std::string ask = "Do you want to save changes to untitled ?";
  const std::vector<Row> rows = {
      {"AIF, plain", false, Answer::Yes, "take.aif", false, {ask, fileio::kOnlyStereoAif}},
      {"AIF, overdub", true, Answer::Yes, "take.aif", false, {ask, fileio::kOnlyStereoAif}},
      {"Cancel", false, Answer::Cancel, nullptr, false, {ask}},
      {"save dialog cancelled", false, Answer::Yes, "", false, {ask}},
      {"WAV", false, Answer::Yes, "take.wav", true, {ask}},
      {"No", false, Answer::No, nullptr, true, {ask}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    RecRig rig;
    rig.recorder.panel().sampleRate = "8000";
    rig.recorder.panel().stereo = false;
    // Each row first makes an unsaved 3 s take at 8000 Hz mono, then copies it so a refused start
    // can be compared word by word.
    ASSERT_TRUE(rig.start());
    rig.capture.last->feed(3 * 8000);
    rig.stop();
    const Document& doc = rig.state.doc;
    ASSERT_TRUE(doc.modified);
    const std::vector<std::int16_t> take(doc.samples.data(), doc.samples.data() + doc.lastWord);

    rig.recorder.panel().setOverdub(r.overdub);
    rig.prompts.answer(r.answer);
    if (r.chosen)
      rig.prompts.choose(std::string(r.chosen).empty() ? std::optional<std::string>()
                                                       : dir.path(r.chosen).string());
    EXPECT_EQ(rig.start(), r.records);
    EXPECT_EQ(rig.prompts.messages(), r.messages);
    // Every scripted answer must have been consumed, so the save question was really asked in each
    // mode.
    EXPECT_TRUE(rig.prompts.allAnswersUsed());
    EXPECT_EQ(rig.state.playback.recording, r.records);
    // Rows that go on to record replace the take, so only the kept takes are checked below.
    if (r.records) continue;
    // The take is as it was: unsaved, in its format, every sample there.
    EXPECT_TRUE(doc.modified);
    EXPECT_EQ(doc.fileKind, "wav");
    EXPECT_EQ(doc.channels, 1);
    EXPECT_EQ(doc.sampleRate, 8000);
    ASSERT_EQ(doc.lastWord, static_cast<std::int64_t>(take.size()));
    EXPECT_TRUE(std::equal(take.begin(), take.end(), doc.samples.data()));
    EXPECT_TRUE(rig.recorder.panel().startEnabled);
    // AIF saves refuse 8000 Hz mono with kOnlyStereoAif, so no file may appear.
    EXPECT_FALSE(std::filesystem::exists(dir.path("take.aif")));
  }
}

TEST(Recorder, ModesExcludeEachOther) {
  // Setting either mode on clears the other. setRip(false) leaves both off rather than turning
  // overdub back on.
  RecorderPanel p;
  p.setRip(true);
  p.setOverdub(true);
  EXPECT_TRUE(p.overdub);
  EXPECT_FALSE(p.rip);
  p.setRip(true);
  EXPECT_FALSE(p.overdub);
  p.setRip(false);
  EXPECT_FALSE(p.overdub);
  EXPECT_FALSE(p.rip);
}

// The overdub plays the loaded document in its own format (here 22050 Hz mono) while recording
// at 44100 Hz stereo, and the document becomes the recording at Stop.
TEST(Recorder, OverdubPlaysTheDocumentAsLoaded) {
  RecRig rig;
  rig.loadWav(1, 22050, 4);
  rig.recorder.panel().setOverdub(true);
  ASSERT_TRUE(rig.start());
  ASSERT_NE(rig.player.playBuffer(), nullptr);
  EXPECT_EQ(rig.player.playBuffer()->desc().format.sampleRate, 22050);
  EXPECT_EQ(rig.player.playBuffer()->desc().format.channels, 1);
  // The playback buffer keeps the document's own format: 4 s × 22050 Hz × 2 bytes mono = 176400
  // bytes.
  EXPECT_EQ(rig.player.playBuffer()->desc().bytes, 4 * 22050 * 2);
  EXPECT_TRUE(rig.player.sounding());
  rig.output.advanceMs(500);
  // 22050 frames are 0.5 s at the capture's 44100 Hz, matching the 500 ms of playback consumed.
  rig.capture.last->feed(22050);
  rig.stop();
  EXPECT_FALSE(rig.player.sounding());
  EXPECT_EQ(rig.prompts.messages(), std::vector<std::string>{kDubLoaded});
  EXPECT_EQ(rig.state.doc.docName, "untitled.wav");
  EXPECT_EQ(rig.state.doc.channels, 2);
  EXPECT_EQ(rig.state.doc.sampleRate, 44100);
  // The document becomes the recording, not the dubbed source: 22050 frames × 2 channels = 44100
  // words.
  EXPECT_EQ(rig.state.doc.lastWord, 44100);
}

}  // namespace
}  // namespace kelvora::audio
