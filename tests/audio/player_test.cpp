// The playback engine on the null device with a manual clock: time passes only when a test
// consumes audio, so every tick sees an exact play position.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "player_rig.h"
#include "shell/startup.h"
#include "support/memory_settings.h"

namespace kelvora {
namespace {

using audio::Player;
using platform::NullSoundDevice;
using Rig = testing::PlayerRig;

TEST(SliderMapping, VolumePanAndGraphVolume) {
  struct Row {
    double value;
    std::int32_t volume, graph;
  };
  for (const Row r : {Row{100, 0, 0}, Row{0, -3000, -5000}, Row{50, -1500, -2500},
                      Row{99, -30, -50}, Row{1, -2970, -4950}})
    EXPECT_EQ(audio::bufferVolume(r.value), r.volume) << r.value;
  for (const Row r : {Row{100, 0, 0}, Row{0, -3000, -5000}, Row{50, -1500, -2500}})
    EXPECT_EQ(audio::graphVolume(r.value), r.graph) << r.value;
  EXPECT_EQ(audio::bufferPan(-100), -10000);
  EXPECT_EQ(audio::bufferPan(100), 10000);
  EXPECT_EQ(audio::bufferPan(-0.005), 0);  // -0.5 rounds to even
  EXPECT_EQ(audio::bufferPan(0.015), 2);   // 1.5 rounds to even
}

TEST(TimerText, MinutesAndSeconds) {
  const std::pair<std::int64_t, const char*> rows[] = {{0, "0:00"},  {35, "0:07"},  {45, "0:09"},
                                                       {50, "0:10"}, {300, "1:00"}, {675, "2:15"}};
  for (const auto& [ticks, text] : rows) EXPECT_EQ(audio::timerText(ticks), text) << ticks;
}

// Each tick reads the heard position: ticks, the "Timer" text and the cursor follow the sound.
TEST(Player, TicksFollowThePlayPosition) {
  Rig rig(8000);
  rig.load(16, 2, 8000, 70);
  rig.play();
  ASSERT_TRUE(rig.state.playback.timerOn);
  EXPECT_EQ(rig.state.playback.timerIntervalMs, 200);
  struct Row {
    double ms;  // consumed since Play
    std::int64_t ticks;
    const char* nnow;
  };
  double at = 0;
  for (const Row r : {Row{200, 1, "0:00"}, Row{1000, 5, "0:01"}, Row{9000, 45, "0:09"},
                      Row{9100, 45, "0:09"}, Row{60000, 300, "1:00"}, Row{61234, 306, "1:01"}}) {
    rig.run(r.ms - at);
    at = r.ms;
    EXPECT_EQ(rig.state.playback.playTicks, r.ticks) << r.ms;
    EXPECT_EQ(rig.state.texts.nnow, r.nnow) << r.ms;
  }
}

TEST(Player, CursorMovesAcrossTheViewAndTheViewPagesAlong) {
  Rig rig(8000);
  rig.load(16, 2, 8000, 30);
  rig.state.view.spanMs = 10000;
  rig.play();
  EXPECT_FALSE(rig.run(2500));
  EXPECT_DOUBLE_EQ(rig.state.playback.cursorX, 2700);
  EXPECT_EQ(rig.state.view.viewStart, 0);
  EXPECT_TRUE(rig.run(7600));  // 10.1 s: past the view's end, the tick says the view paged
  EXPECT_EQ(rig.state.view.viewStart, std::llround(10000.0 * 8000 / 512));
  // The redraw puts the view start back in milliseconds from the word it starts at.
  EXPECT_FLOAT_EQ(rig.state.view.viewStartMs, 156250.0f / 8000 * 500);
  EXPECT_FALSE(rig.run(400));  // 10.5 s: inside the new view
  EXPECT_NEAR(rig.state.playback.cursorX, (10500 - 156250.0 / 8000 * 500) * 10800 / 10000, 1e-6);

  Rig still(8000);
  still.load(16, 2, 8000, 30);
  still.state.view.spanMs = 10000;
  still.state.view.autoTrack = false;
  still.play();
  EXPECT_FALSE(still.run(10100));
  EXPECT_EQ(still.state.view.viewStart, 0);
}

// The whole audio plays, to the last frame, though `lengthSeconds` is cut to whole seconds.
TEST(Player, PlaysAllOfTheAudioAndEndsWhenItEnds) {
  struct Row {
    int bits, channels, rate;
    double seconds;
  };
  for (const Row r : {Row{16, 2, 44100, 2.7}, Row{8, 1, 22025, 1.9}, Row{16, 1, 8000, 3.3},
                      Row{8, 2, 11025, 1.25}}) {
    Rig rig(48000);
    rig.load(r.bits, r.channels, r.rate, r.seconds);
    rig.state.view.spanMs = 5000;  // the timer runs only with a span above one second
    rig.play();
    ASSERT_NE(rig.player.playBuffer(), nullptr);
    EXPECT_EQ(rig.player.playBuffer()->desc().bytes, rig.state.doc.audioBytes);
    rig.run(r.seconds * 1000 - 150);
    EXPECT_TRUE(rig.state.playback.timerOn) << r.rate;
    EXPECT_TRUE(rig.player.sounding());
    rig.run(200);
    EXPECT_FALSE(rig.state.playback.timerOn) << r.rate;
    EXPECT_FALSE(rig.player.sounding());
    EXPECT_EQ(rig.player.heardBytes(rig.state), rig.state.doc.audioBytes);
  }
}

struct RegionCase {
  int bits, channels, rate;
  double boxLeft, boxWidth;
  std::int64_t spanMs, viewStart;
  std::int64_t selStart, selLength, offset, playTicks;
};

class RegionRule : public ::testing::TestWithParam<RegionCase> {};

TEST_P(RegionRule, StartLengthOffsetAndTicks) {
  const RegionCase c = GetParam();
  Rig rig;
  rig.load(c.bits, c.channels, c.rate, 20);
  rig.state.view.spanMs = c.spanMs;
  rig.state.view.viewStart = c.viewStart;
  rig.state.sel.lBoxVisible = true;
  rig.state.sel.boxLeft = c.boxLeft;
  rig.state.sel.boxWidth = c.boxWidth;
  rig.play();
  EXPECT_EQ(rig.state.sel.selStart, c.selStart);
  EXPECT_EQ(rig.state.sel.selLength, c.selLength);
  EXPECT_EQ(rig.state.playback.playTicks, c.playTicks);
  EXPECT_EQ(rig.player.playBuffer()->position(), c.offset);
  EXPECT_DOUBLE_EQ(rig.state.playback.cursorX, std::llround(c.boxLeft) - 20);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, RegionRule,
    ::testing::Values(
        // 10 s view, box at 2720: a quarter in; 12.5 ticks round to even.
        RegionCase{16, 2, 44100, 2720, 2700, 10000, 0, 220500, 220500, 441000, 12},
        RegionCase{16, 1, 44100, 2720, 2700, 10000, 0, 220500, 220500, 220500, 12},
        RegionCase{8, 2, 22050, 5420, 1080, 10000, 0, 220500, 44100, 220500, 25},
        RegionCase{8, 1, 22050, 5420, 1080, 10000, 0, 220500, 44100, 110250, 25},
        // A view starting 2 s in (word 176400 of 16-bit stereo 44100 Hz with lastWord in bytes).
        RegionCase{16, 2, 44100, 20, 1080, 10000, 176400, 176400, 88200, 352800, 5}));

TEST(Player, RegionPlaysJustTheMarkedPart) {
  Rig rig;
  rig.load(16, 2, 44100, 20);
  rig.state.view.spanMs = 10000;
  rig.state.sel.rBoxVisible = true;
  rig.state.sel.boxLeft = 2720;   // 2.5 s
  rig.state.sel.boxWidth = 1080;  // 1 s
  rig.play();
  EXPECT_FLOAT_EQ(rig.state.doc.lengthTicks, 17.5f);
  rig.run(800);
  EXPECT_TRUE(rig.state.playback.timerOn);
  EXPECT_EQ(rig.state.playback.playTicks, 16);  // 3.3 s
  rig.run(400);
  EXPECT_FALSE(rig.state.playback.timerOn);
  EXPECT_FALSE(rig.player.sounding());

  // A box narrower than 100 twips plays to the end.
  Rig narrow;
  narrow.load(16, 2, 44100, 4);
  narrow.state.view.spanMs = 4000;
  narrow.state.sel.lBoxVisible = true;
  narrow.state.sel.boxLeft = 5420;
  narrow.state.sel.boxWidth = 60;
  narrow.play();
  EXPECT_FLOAT_EQ(narrow.state.doc.lengthTicks, 20.0f);
  narrow.run(1900);
  EXPECT_TRUE(narrow.state.playback.timerOn);
  narrow.run(200);
  EXPECT_FALSE(narrow.state.playback.timerOn);
}

TEST(Player, PauseKeepsThePositionAndPlayResumes) {
  Rig rig;
  rig.load(16, 2, 44100, 5);
  rig.play();
  rig.run(1000);
  rig.pause();
  EXPECT_TRUE(rig.state.playback.paused);
  EXPECT_FALSE(rig.state.playback.timerOn);
  rig.device.advanceMs(1000);
  EXPECT_FALSE(rig.player.sounding());
  EXPECT_EQ(rig.player.heardBytes(rig.state), rig.bytesPerSecond());
  rig.play();
  EXPECT_FALSE(rig.state.playback.paused);
  EXPECT_TRUE(rig.state.playback.timerOn);
  rig.run(600);
  EXPECT_EQ(rig.state.playback.playTicks, 8);
  EXPECT_EQ(rig.player.heardBytes(rig.state), rig.bytesPerSecond() * 16 / 10);
}

// Stop from every state: silent, timer off, not paused, back at the start.
TEST(Player, StopFromEveryState) {
  const std::vector<std::function<void(Rig&)>> states = {
      [](Rig&) {},                                             // idle
      [](Rig& r) { r.play(), r.run(700); },                    // playing
      [](Rig& r) { r.play(), r.run(700), r.pause(); },         // paused
      [](Rig& r) { r.playLoop(), r.device.advanceMs(7000); },  // looping
      [](Rig& r) {  // looping with a timer left from Play
        r.play(), r.run(400), r.playLoop(), r.run(400);
      },
      [](Rig& r) { r.play(), r.run(5900); },  // ended
  };
  for (std::size_t i = 0; i < states.size(); ++i) {
    Rig rig;
    rig.load(16, 2, 44100, 5);
    states[i](rig);
    rig.stop();
    EXPECT_FALSE(rig.state.playback.paused) << i;
    EXPECT_FALSE(rig.state.playback.timerOn) << i;
    EXPECT_EQ(rig.state.playback.playTicks, 0) << i;
    rig.device.advanceMs(100);
    EXPECT_FALSE(rig.player.sounding()) << i;
    if (rig.player.playBuffer()) {
      EXPECT_EQ(rig.player.playBuffer()->position(), 0) << i;
    }
  }
}

TEST(Player, PlayLoopLoopsWithoutTheTimer) {
  Rig rig;
  rig.load(16, 2, 44100, 2);
  rig.playLoop();
  EXPECT_FALSE(rig.state.playback.timerOn);
  EXPECT_EQ(rig.state.playback.timerIntervalMs, 197);
  rig.device.advanceMs(5000);
  EXPECT_EQ(rig.player.playBuffer()->status(), platform::kStatusPlaying | platform::kStatusLooping);
  EXPECT_EQ(rig.player.heardBytes(rig.state), rig.bytesPerSecond());  // 5 s into 2 s loops

  // A marked region loops on its own; `selLength` is then a byte count.
  Rig region;
  region.load(16, 2, 44100, 20);
  region.state.view.spanMs = 10000;
  region.state.sel.lBoxVisible = true;
  region.state.sel.boxLeft = 2720;
  region.state.sel.boxWidth = 1080;
  region.playLoop();
  EXPECT_EQ(region.state.sel.selLength, 176400);
  EXPECT_EQ(region.player.playBuffer()->desc().bytes, 176400);
  region.device.advanceMs(1500);
  EXPECT_EQ(region.player.heardBytes(region.state), 441000 + 88200);
}

TEST(Player, WithoutASoundDevicePlayShowsTheFailure) {
  platform::NoSoundDevice none;
  platform::NullMediaLayer media;
  Player player(none, media);
  AppState state;
  platform::ScriptedPrompts prompts;
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
  state.doc.lastWord = 10;
  player.play(state, services);
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{platform::kNoSoundDevice});
  EXPECT_FALSE(state.playback.timerOn);
  player.pause(state, services);
  player.stop(state, services);
  player.next(state, services);
  player.playLoop(state, services);
  EXPECT_EQ(prompts.messages().size(), 1u);
}

// After Erase the silent store of 2 × `lastWord` bytes plays.
TEST(Player, ErasedDocumentPlaysItsSilentStore) {
  Rig rig;
  erase(rig.state.doc);
  rig.state.doc.audioBytes = 0;
  rig.play();
  ASSERT_NE(rig.player.playBuffer(), nullptr);
  EXPECT_EQ(rig.player.playBuffer()->desc().bytes, 20);
  EXPECT_TRUE(rig.prompts.messages().empty());
}

TEST(Player, VolumeAndBalanceApplyWhilePlaying) {
  Rig rig;
  rig.load(16, 2, 44100, 3);
  rig.play();
  std::vector<float> out;
  rig.run(500, &out);
  rig.player.setVolume(rig.state, 0);
  rig.player.setBalance(rig.state, -100);
  EXPECT_EQ(rig.state.playback.volume, 0);
  EXPECT_EQ(rig.state.playback.balance, -100);
  rig.run(500, &out);
  const double full = 0.5 / std::sqrt(2.0);
  EXPECT_NEAR(testing::measure(out, 0, 0, 22050, 44100).rms, full, 1e-3);
  EXPECT_NEAR(testing::measure(out, 0, 22050, 44100, 44100).rms, full * 0.0316228, 1e-4);
  EXPECT_EQ(testing::measure(out, 1, 22050, 44100, 44100).rms, 0.0);
}

// Fast forward and rewind move the sound by about 0.45 s in whole frames, inside the audio.
TEST(Player, FastForwardAndRewind) {
  Rig rig;
  rig.load(16, 2, 44100, 12);
  rig.play();
  rig.run(10000);
  rig.player.next(rig.state, rig.services);
  EXPECT_EQ(rig.player.playBuffer()->position(), 1844180);  // 1764000 + 80182, whole frames
  EXPECT_EQ(rig.state.playback.playTicks, 52);
  rig.player.next(rig.state, rig.services);
  rig.player.next(rig.state, rig.services);
  rig.player.next(rig.state, rig.services);
  rig.player.next(rig.state, rig.services);
  EXPECT_EQ(rig.player.playBuffer()->position(), 2116800);  // the end of the audio
  rig.stop();
  rig.player.previous(rig.state, rig.services);
  EXPECT_EQ(rig.player.playBuffer()->position(), 0);
  EXPECT_EQ(rig.state.playback.playTicks, 0);
}

// A store dimensioned afresh while it plays (a command that forgot to stop play first) leaves
// the sound reading the memory it was given, never freed memory.
TEST(Player, StoreReplacedDuringPlayKeepsTheSoundsMemory) {
  Rig rig;
  rig.load(16, 2, 44100, 3);
  const std::vector<std::int16_t> before(rig.state.doc.samples.begin(),
                                         rig.state.doc.samples.begin() + 2 * 44100 * 2);
  rig.play();
  rig.run(500);
  rig.state.doc.samples.dimension(10);
  std::vector<float> out;
  rig.device.advanceMs(500, &out);
  for (std::int64_t f = 0; f < 22050; f += 441)
    ASSERT_EQ(out[2 * f], before[2 * (22050 + f)] / 32768.0f) << f;
  rig.stop();
}

// Close asks to stop play before its prompts: after Cancel no sound and no timer are left.
TEST(Player, ExitStopsPlayBeforeItsPrompts) {
  Rig rig;
  rig.load(16, 2, 44100, 5);
  std::size_t shownAtStop = 99;
  rig.services.stopPlayback = [&rig, &shownAtStop] {
    shownAtStop = rig.prompts.shown().size();
    rig.stop();
  };
  rig.state.doc.modified = true;
  rig.play();
  rig.run(1000);
  rig.prompts.answer(platform::Answer::Cancel);
  platform::MemorySettings settings;
  EXPECT_FALSE(shell::requestExit(rig.state, rig.services, settings));
  EXPECT_EQ(shownAtStop, 0u);
  EXPECT_FALSE(rig.state.playback.timerOn);
  rig.device.advanceMs(200);
  EXPECT_FALSE(rig.player.sounding());
}

// A Play Loop started while Play's timer runs ends on the first tick at or past `lengthTicks`,
// wherever in the loop that tick falls.
TEST(Player, LoopUnderPlaysTimerEndsOnTheFirstTickAtItsEnd) {
  for (const double playedFirstMs : {200.0, 330.0, 1010.0}) {
    Rig rig;
    rig.load(16, 2, 44100, 2);
    rig.play();
    rig.run(playedFirstMs);
    rig.playLoop();
    ASSERT_TRUE(rig.state.playback.timerOn);
    EXPECT_EQ(rig.state.playback.timerIntervalMs, 197);
    EXPECT_FLOAT_EQ(rig.state.doc.lengthTicks, 10.0f);
    for (int tick = 1; tick < 10; ++tick) {
      rig.run(197);
      ASSERT_TRUE(rig.state.playback.timerOn) << playedFirstMs << " tick " << tick;
    }
    rig.run(197);
    EXPECT_FALSE(rig.state.playback.timerOn) << playedFirstMs;
    EXPECT_EQ(rig.state.playback.playTicks, 10) << playedFirstMs;
    rig.device.advanceMs(100);
    EXPECT_FALSE(rig.player.sounding()) << playedFirstMs;
  }
}

// A device that makes buffers but has no memory to fill them.
class NoMemoryDevice final : public platform::SoundDevice {
 public:
  class Buffer final : public platform::SoundBuffer {
   public:
    explicit Buffer(std::unique_ptr<platform::SoundBuffer> inner) : inner_(std::move(inner)) {}
    const platform::SoundBufferDesc& desc() const override { return inner_->desc(); }
    platform::DeviceResult write(std::span<const std::int16_t>) override { return noMemory(); }
    platform::DeviceResult share(std::shared_ptr<const std::uint8_t>, std::int64_t) override {
      return noMemory();
    }
    platform::DeviceResult read(std::span<std::int16_t> w) const override {
      return inner_->read(w);
    }
    platform::DeviceResult play(platform::PlayMode m) override { return inner_->play(m); }
    platform::DeviceResult stop() override { return inner_->stop(); }
    platform::DeviceResult setPosition(std::int64_t b) override { return inner_->setPosition(b); }
    std::int64_t position() const override { return inner_->position(); }
    int status() const override { return inner_->status(); }
    platform::DeviceResult setVolume(std::int32_t v) override { return inner_->setVolume(v); }
    platform::DeviceResult setPan(std::int32_t p) override { return inner_->setPan(p); }
    platform::DeviceResult setEffects(std::span<const std::string> ids) override {
      return inner_->setEffects(ids);
    }
    platform::DeviceResult setEffectParams(std::size_t at, const fx::EffectParams& p) override {
      return inner_->setEffectParams(at, p);
    }
    platform::DeviceResult chain(platform::SoundBuffer& next) override {
      return inner_->chain(*static_cast<Buffer&>(next).inner_);
    }

   private:
    static platform::DeviceResult noMemory() {
      return platform::DeviceResult::failure("There is not enough memory for the sound buffer.");
    }
    std::unique_ptr<platform::SoundBuffer> inner_;
  };

  std::string name() const override { return "no memory"; }
  platform::CreatedBuffer createBuffer(const platform::SoundBufferDesc& desc) override {
    auto made = inner.createBuffer(desc);
    if (made.buffer) made.buffer = std::make_unique<Buffer>(std::move(made.buffer));
    return made;
  }
  NullSoundDevice inner{NullSoundDevice::Clock::Manual};
};

// Play that cannot fill its buffers says why and plays nothing, rather than silence.
TEST(Player, PlayWithoutMemoryForItsBuffersSaysSoAndPlaysNothing) {
  for (const double seconds : {3.0, 290.0}) {
    Rig rig;
    rig.load(16, 2, 44100, seconds);
    NoMemoryDevice device;
    Player player(device, rig.media);
    EXPECT_FALSE(player.play(rig.state, rig.services)) << seconds;
    EXPECT_EQ(rig.prompts.messages(),
              std::vector<std::string>{"There is not enough memory for the sound buffer."});
    EXPECT_FALSE(rig.state.playback.timerOn);
    device.inner.advanceMs(100);
    EXPECT_FALSE(player.sounding());
    EXPECT_EQ(player.playBuffer(), nullptr);
    EXPECT_FALSE(rig.state.doc.largeFile);
  }
}

struct RangeCase {
  int bits, channels, rate;
  double startMs;
  std::optional<double> lengthMs;
  std::int64_t offset, endBytes;  // where the sound starts and ends, bytes into the audio
};

class PlayRegionByMilliseconds : public ::testing::TestWithParam<RangeCase> {};

// `kelvora-cli play --start-ms --length-ms`: the region plays from its first frame to its end.
TEST_P(PlayRegionByMilliseconds, StartsAndEndsWhereAsked) {
  const RangeCase c = GetParam();
  Rig rig(c.rate);
  rig.load(c.bits, c.channels, c.rate, 10);
  audio::markPlayRegion(rig.state, c.startMs, c.lengthMs);
  ASSERT_TRUE(rig.player.play(rig.state, rig.services));
  EXPECT_EQ(rig.player.playBuffer()->position(), c.offset);
  EXPECT_EQ(rig.state.sel.selStart, 2 * c.offset / (c.channels * c.bits / 8));
  EXPECT_FLOAT_EQ(rig.state.doc.lengthTicks,
                  static_cast<float>(static_cast<double>(c.endBytes) * 5 / rig.bytesPerSecond()));
  const double ms = static_cast<double>(c.endBytes - c.offset) * 1000 / rig.bytesPerSecond();
  rig.run(ms - 100);
  EXPECT_TRUE(rig.state.playback.timerOn);
  rig.run(300);
  EXPECT_FALSE(rig.state.playback.timerOn);
  EXPECT_FALSE(rig.player.sounding());
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, PlayRegionByMilliseconds,
    ::testing::Values(RangeCase{16, 2, 44100, 2500, 1000, 441000, 441000 + 176400},
                      RangeCase{16, 2, 44100, 0, 3000, 0, 529200},
                      RangeCase{8, 1, 22050, 1000, 500, 22050, 22050 + 11025},
                      RangeCase{16, 1, 8000, 7000, std::nullopt, 112000, 160000},
                      RangeCase{8, 2, 11025, 9000, 5000, 198450, 220500}));

}  // namespace
}  // namespace kelvora
