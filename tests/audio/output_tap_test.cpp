// The output tap: peaks per channel since the last look, the newest frames oldest first, the
// mixer's and the capture device's blocks arriving on it, and a reader racing the publisher.

#include "platform/sound/output_tap.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/sound/capture_buffer.h"
#include "platform/sound/null_sound_device.h"
#include "signals.h"
#include "support/wait.h"

namespace kelvora {
namespace {

using platform::OutputTap;

// Interleaved stereo frames whose left sample is `first + k` scaled and right its negative.
std::vector<float> ramp(std::uint64_t first, std::size_t frames) {
  std::vector<float> v;
  for (std::size_t k = 0; k < frames; ++k) {
    const auto x = static_cast<float>((first + k) % 100000) / 100000.0f;
    v.push_back(x);
    v.push_back(-x);
  }
  return v;
}

TEST(OutputTap, PeaksAreTakenPerChannelSinceTheLastLook) {
  OutputTap tap;
  const std::vector<float> a = {0.25f, -0.5f, -0.75f, 0.125f};
  const std::vector<float> b = {0.5f, 0.0f};
  tap.publish(a.data(), 2);
  tap.publish(b.data(), 1);
  const OutputTap::Peaks first = tap.takePeaks();
  EXPECT_FLOAT_EQ(first.left, 0.75f);
  EXPECT_FLOAT_EQ(first.right, 0.5f);
  const OutputTap::Peaks none = tap.takePeaks();
  EXPECT_EQ(none.left, 0.0f);
  EXPECT_EQ(none.right, 0.0f);
}

struct Int16Row {
  const char* what;
  std::vector<std::int16_t> words;
  int channels;
  float left, right;  // peaks
};

class Int16Blocks : public ::testing::TestWithParam<Int16Row> {};

TEST_P(Int16Blocks, CountAtFullScale) {
  const Int16Row& r = GetParam();
  OutputTap tap;
  const std::size_t frames = r.words.size() / static_cast<std::size_t>(r.channels);
  tap.publish(r.words.data(), frames, r.channels);
  const OutputTap::Peaks p = tap.takePeaks();
  EXPECT_FLOAT_EQ(p.left, r.left) << r.what;
  EXPECT_FLOAT_EQ(p.right, r.right) << r.what;
  std::vector<float> out(2 * frames);
  ASSERT_EQ(tap.latestFrames(out.data(), frames), frames);
  const std::size_t step = r.channels == 2 ? 2 : 1;
  for (std::size_t k = 0; k < frames; ++k) {
    EXPECT_FLOAT_EQ(out[2 * k], r.words[step * k] / 32768.0f) << r.what << k;
    EXPECT_FLOAT_EQ(out[2 * k + 1], r.words[step * k + step - 1] / 32768.0f) << r.what << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Int16Blocks,
    ::testing::Values(Int16Row{"stereo", {16384, -32768, -8192, 4096}, 2, 0.5f, 1.0f},
                      Int16Row{"mono on both sides", {100, -16384, 8192}, 1, 0.5f, 0.5f}));

TEST(OutputTap, LatestFramesAreTheNewestOldestFirst) {
  OutputTap tap;
  std::array<float, 2 * 8> out{};
  EXPECT_EQ(tap.latestFrames(out.data(), 8), 0u);  // nothing published yet
  const auto first = ramp(0, 5);
  tap.publish(first.data(), 5);
  ASSERT_EQ(tap.latestFrames(out.data(), 8), 5u);  // fewer than asked: all there is
  for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(out[k], first[k]) << k;
  const auto second = ramp(5, 6);
  tap.publish(second.data(), 6);
  ASSERT_EQ(tap.latestFrames(out.data(), 4), 4u);
  const auto expected = ramp(7, 4);  // frames 7..10
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(out[k], expected[k]) << k;
  EXPECT_EQ(tap.publishedFrames(), 11u);
}

TEST(OutputTap, TheRingKeepsItsLastFramesAcrossTheWrap) {
  OutputTap tap;
  const std::size_t total = OutputTap::kRingFrames + 1000;
  const auto all = ramp(0, total);
  for (std::size_t done = 0; done < total; done += 700) {
    const std::size_t n = std::min<std::size_t>(700, total - done);
    tap.publish(all.data() + 2 * done, n);
  }
  std::vector<float> out(2 * (OutputTap::kRingFrames + 10));
  // More than the ring is asked for: the ring's worth comes back, ending with the newest.
  ASSERT_EQ(tap.latestFrames(out.data(), OutputTap::kRingFrames + 10), OutputTap::kRingFrames);
  const std::size_t first = total - OutputTap::kRingFrames;
  for (std::size_t k = 0; k < 2 * OutputTap::kRingFrames; ++k)
    ASSERT_EQ(out[k], all[2 * first + k]) << k;
}

// What the mixer sends out is what the tap holds, block by block.
TEST(OutputTap, TheMixerPublishesEveryBlockItRenders) {
  platform::NullSoundDevice device(platform::NullSoundDevice::Clock::Manual, 44100);
  OutputTap* tap = device.tap();
  ASSERT_NE(tap, nullptr);
  platform::SoundBufferDesc d;
  d.bytes = 44100 * 4 / 10;
  auto created = device.createBuffer(d);
  ASSERT_TRUE(created.result.ok());
  const auto words = testing::sineWords(16, 2, 44100, 1000, 0.1, 0.5);
  ASSERT_TRUE(created.buffer->write(words).ok());
  ASSERT_TRUE(created.buffer->play(platform::PlayMode::Once).ok());
  std::vector<float> out;
  device.advance(2000, &out);
  std::vector<float> seen(2 * 2000);
  ASSERT_EQ(tap->latestFrames(seen.data(), 2000), 2000u);
  EXPECT_EQ(seen, out);
  const OutputTap::Peaks p = tap->takePeaks();
  EXPECT_NEAR(p.left, 0.5, 0.001);
  EXPECT_NEAR(p.right, 0.5, 0.001);
}

// The capture thread publishes what it captures: the null input's silence arrives as frames.
TEST(OutputTap, ACaptureBufferPublishesItsBlocks) {
  platform::NullCaptureDevice device;
  OutputTap* tap = device.tap();
  ASSERT_NE(tap, nullptr);
  platform::SoundBufferDesc d;
  d.format.sampleRate = 8000;
  d.bytes = 8000 * 4;
  auto created = device.createBuffer(d);
  ASSERT_TRUE(created.result.ok());
  ASSERT_TRUE(created.buffer->start().ok());
  EXPECT_TRUE(
      testing::waitFor([tap] { return tap->publishedFrames() >= 320; }, std::chrono::seconds(10)));
  ASSERT_TRUE(created.buffer->stop().ok());
  EXPECT_EQ(tap->publishedFrames() * 4,
            static_cast<std::uint64_t>(created.buffer->capturedBytes()));
  EXPECT_EQ(tap->takePeaks().left, 0.0f);
}

// A reader racing the publisher sees whole runs of consecutive frames and peaks that were
// published; ThreadSanitizer sees no race.
TEST(OutputTap, AReaderRacingThePublisherSeesConsecutiveFrames) {
  OutputTap tap;
  constexpr std::size_t kBlock = 256;
  constexpr std::uint64_t kBlocks = 3000;
  std::atomic<bool> done{false};
  std::thread publisher([&] {
    for (std::uint64_t b = 0; b < kBlocks; ++b) {
      const auto block = ramp(b * kBlock, kBlock);
      tap.publish(block.data(), kBlock);
    }
    done = true;
  });
  std::vector<float> out(2 * 4096);
  std::uint64_t reads = 0;
  bool consecutive = true;
  float maxPeak = 0;
  while (!done.load() || reads == 0) {
    const std::size_t n = tap.latestFrames(out.data(), 4096);
    for (std::size_t k = 1; k < n && consecutive; ++k) {
      const float step = out[2 * k] - out[2 * (k - 1)];
      // Each frame is the one after its predecessor (the ramp wraps at 100000).
      consecutive =
          (std::abs(step - 1e-5f) < 1e-6f || out[2 * k] == 0.0f) && out[2 * k + 1] == -out[2 * k];
    }
    maxPeak = std::max(maxPeak, tap.takePeaks().left);
    ++reads;
  }
  publisher.join();
  EXPECT_TRUE(consecutive);
  EXPECT_LE(maxPeak, 1.0f);
  EXPECT_EQ(tap.publishedFrames(), kBlock * kBlocks);
}

}  // namespace
}  // namespace kelvora
