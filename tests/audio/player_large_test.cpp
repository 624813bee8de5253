// Documents above 50,000,000 bytes: the engine plays them through two chained buffers over the
// sample store, on the null device with a manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "player_rig.h"

namespace kelvora {
namespace {

using Rig = testing::PlayerRig;

// A document above 50,000,000 bytes plays through two chained buffers without a gap.
class LargeDocument : public ::testing::Test {
 protected:
  static constexpr double kSeconds = 290;  // 51,156,000 bytes of 16-bit stereo 44100 Hz
  void SetUp() override { rig.load(16, 2, 44100, kSeconds, 441); }
  Rig rig;
};

TEST_F(LargeDocument, SecondBufferContinuesSampleExactly) {
  rig.play();
  ASSERT_TRUE(rig.state.doc.largeFile);
  ASSERT_NE(rig.player.playBuffer2(), nullptr);
  EXPECT_EQ(rig.state.playback.switchTick, 1417);
  EXPECT_EQ(rig.player.playBuffer()->desc().bytes, 50'000'000);
  EXPECT_EQ(rig.player.playBuffer2()->desc().bytes, 1'156'000);
  EXPECT_EQ(rig.state.doc.overflow.size(), 578'000u);
  // Skip to 0.1 s before the end of the first buffer and listen across the join.
  ASSERT_TRUE(rig.player.playBuffer()->setPosition(50'000'000 - 17640).ok());
  std::vector<float> out;
  rig.run(200, &out);
  EXPECT_GT(rig.player.heardBytes(rig.state), 50'000'000);
  EXPECT_GE(rig.state.playback.playTicks, rig.state.playback.switchTick);
  EXPECT_EQ(rig.player.playBuffer()->status(), 0);
  EXPECT_EQ(rig.player.playBuffer2()->status(), platform::kStatusPlaying);
  const std::int64_t firstFrame = (50'000'000 - 17640) / 4;
  const auto* words = rig.state.doc.samples.data();
  for (std::int64_t f = 0; f < 8820; ++f)
    ASSERT_EQ(out[2 * f], words[2 * (firstFrame + f)] / 32768.0f) << f;
  // Pause in the second buffer and resume there.
  rig.pause();
  const std::int64_t at = rig.player.heardBytes(rig.state);
  rig.play();
  rig.run(200);
  EXPECT_EQ(rig.player.heardBytes(rig.state), at + 35280);
  rig.run(6200);
  EXPECT_TRUE(rig.state.playback.timerOn);
  rig.run(400);
  EXPECT_FALSE(rig.state.playback.timerOn);
  EXPECT_EQ(rig.player.heardBytes(rig.state), rig.state.doc.audioBytes);
}

TEST_F(LargeDocument, ShortSpanStillPlaysThrough) {
  rig.state.view.spanMs = 1000;
  rig.play();
  EXPECT_FALSE(rig.state.playback.timerOn);
  ASSERT_TRUE(rig.player.playBuffer()->setPosition(50'000'000 - 4000).ok());
  rig.device.advanceMs(100);
  EXPECT_EQ(rig.player.playBuffer2()->status(), platform::kStatusPlaying);
  EXPECT_EQ(rig.state.texts.nnow, "0:00");
}

TEST_F(LargeDocument, RegionInTheSecondBufferAndRewindBackAcrossTheJoin) {
  rig.state.view.spanMs = 290000;
  rig.state.sel.lBoxVisible = true;
  rig.state.sel.boxLeft = 10600;  // about 284.6 s, inside the second buffer
  rig.state.sel.boxWidth = 20;
  rig.play();
  EXPECT_EQ(rig.player.playBuffer()->status(), 0);
  EXPECT_EQ(rig.player.playBuffer2()->status(), platform::kStatusPlaying);
  rig.run(200);
  const std::int64_t heard = rig.player.heardBytes(rig.state);
  EXPECT_GT(heard, 50'000'000);
  // Rewind until the sound is back in the first buffer.
  for (int i = 0; i < 30 && rig.player.heardBytes(rig.state) >= 50'000'000; ++i)
    rig.player.previous(rig.state, rig.services), rig.device.advanceMs(1);
  EXPECT_LT(rig.player.heardBytes(rig.state), 50'000'000);
  EXPECT_EQ(rig.player.playBuffer()->status(), platform::kStatusPlaying);
  EXPECT_EQ(rig.player.playBuffer2()->status(), 0);
  EXPECT_EQ(rig.player.playBuffer2()->position(), 0);
}

// Next and Previous while paused or stopped: the position moves, nothing starts, and a resume
// plays on from the new position, in whichever buffer it lies.
TEST_F(LargeDocument, NextAndPreviousWhileNotPlayingOnlyMoveThePosition) {
  constexpr std::int64_t kJump = 80180;  // 0.45 s in whole frames
  rig.play();
  ASSERT_TRUE(rig.player.playBuffer()->setPosition(50'000'000 - 40000).ok());
  rig.run(20);
  rig.pause();
  const std::int64_t at = rig.player.heardBytes(rig.state);
  ASSERT_LT(at, 50'000'000);
  rig.player.next(rig.state, rig.services);  // across the join
  rig.device.advanceMs(300);
  EXPECT_FALSE(rig.player.sounding());
  EXPECT_TRUE(rig.state.playback.paused);
  EXPECT_EQ(rig.player.heardBytes(rig.state), at + kJump);
  rig.play();  // resumes in the second buffer
  rig.run(200);
  EXPECT_EQ(rig.player.playBuffer2()->status(), platform::kStatusPlaying);
  EXPECT_EQ(rig.player.heardBytes(rig.state), at + kJump + 35280);
  EXPECT_FALSE(rig.state.playback.paused);

  rig.pause();
  rig.player.previous(rig.state, rig.services);  // back across the join
  rig.player.previous(rig.state, rig.services);
  rig.device.advanceMs(300);
  EXPECT_FALSE(rig.player.sounding());
  const std::int64_t back = at + kJump + 35280 - 2 * kJump - 8;  // each step down to a frame
  EXPECT_EQ(rig.player.heardBytes(rig.state), back);
  rig.play();
  rig.run(200);
  EXPECT_EQ(rig.player.playBuffer()->status(), platform::kStatusPlaying);
  EXPECT_EQ(rig.player.heardBytes(rig.state), back + 35280);

  rig.stop();
  rig.player.next(rig.state, rig.services);
  rig.device.advanceMs(300);
  EXPECT_FALSE(rig.player.sounding());
  EXPECT_FALSE(rig.state.playback.paused);
}

// The buffers and the overflow store play the store where it lies: Play copies nothing.
TEST_F(LargeDocument, BuffersAndOverflowShareTheStore) {
  rig.play();
  const Document& doc = rig.state.doc;
  EXPECT_EQ(doc.overflow.data(), doc.samples.data() + 25'000'000);
  std::vector<std::int16_t> words(578'000);
  ASSERT_TRUE(rig.player.playBuffer2()->read(words).ok());
  EXPECT_TRUE(std::equal(words.begin(), words.end(), doc.samples.data() + 25'000'000));
  rig.stop();
  EXPECT_TRUE(doc.overflow.empty());  // Stop lets go of the store
}

}  // namespace
}  // namespace kelvora
