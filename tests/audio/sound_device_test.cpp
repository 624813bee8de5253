// The sound device layer on the null device with a manual clock: what the mixer sends out for
// every buffer format, volume and pan, looping, stop and position, chaining and failures.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "platform/sound/buffer_mixer.h"
#include "platform/sound/null_sound_device.h"
#include "signals.h"
#include "support/wait.h"

namespace kelvora {
namespace {

using platform::NullSoundDevice;
using platform::PcmFormat;
using platform::PlayMode;
using platform::SoundBufferDesc;

// Derives the byte fields from bits, channels and rate, so every buffer in these tests gets a
// consistent format: 16-bit stereo at 44100 Hz gives blockAlign 4 and bytesPerSecond 176400, and
// 8-bit mono at 22025 Hz gives 1 and 22025.
PcmFormat formatOf(int bits, int channels, int rate) {
  PcmFormat f;
  f.channels = channels;
  f.sampleRate = rate;
  f.bitsPerSample = bits;
  f.blockAlign = bits * channels / 8;
  f.bytesPerSecond = f.blockAlign * rate;
  return f;
}

// Creates a buffer on `device` and fills it with `words`. It checks with EXPECT rather than ASSERT
// because gtest's ASSERT macros only work in functions that return void.
std::unique_ptr<platform::SoundBuffer> makeBuffer(platform::SoundDevice& device, const PcmFormat& f,
                                                  const std::vector<std::int16_t>& words,
                                                  std::int64_t bytes = -1) {
  SoundBufferDesc d;
  d.format = f;
  // A negative `bytes` sizes the buffer to all the words, so 2000 words make 4000 bytes. An
  // explicit count lets a caller leave out the pad byte that sineWords adds to an odd byte count.
  d.bytes = bytes < 0 ? static_cast<std::int64_t>(words.size()) * 2 : bytes;
  auto created = device.createBuffer(d);
  EXPECT_TRUE(created.result.ok()) << created.result.error();
  EXPECT_TRUE(created.buffer->write(words).ok());
  return std::move(created.buffer);
}

TEST(SoundDevice, SameRateSixteenBitPassesThroughExactly) {
  NullSoundDevice device(NullSoundDevice::Clock::Manual, 44100);
  std::vector<std::int16_t> words;
  // (i * 97) % 60000 - 30000 stays within -30000..29999, so every value fits an int16 without
  // wrapping.
  for (int i = 0; i < 2000; ++i)
    words.push_back(static_cast<std::int16_t>((i * 97) % 60000 - 30000));
  auto buffer = makeBuffer(device, formatOf(16, 2, 44100), words);
  ASSERT_TRUE(buffer->play(PlayMode::Once).ok());
  std::vector<float> out;
  // 1200 output frames at the buffer's own rate are 2400 floats. The buffer's 1000 frames fill the
  // first 2000 and the rest must be silence.
  device.advance(1200, &out);
  // Exact equality: with no rate change, each 16-bit word must reach the output as word / 32768
  // with no interpolation.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(out[i], words[i] / 32768.0f) << i;
  for (std::size_t i = 2000; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f);
  EXPECT_EQ(buffer->status(), 0);
  // Position counts bytes, and 1000 stereo 16-bit frames are 4000 bytes.
  EXPECT_EQ(buffer->position(), 4000);
}

struct FormatCase {
  int bits, channels, rate;
};

class EveryFormat : public ::testing::TestWithParam<FormatCase> {};

// A 1 kHz tone of half scale in any format comes out at 1 kHz, at the same level on both sides,
// for exactly as long as the buffer lasts.
TEST_P(EveryFormat, ToneKeepsPitchLevelAndLength) {
  const FormatCase c = GetParam();
  constexpr int kOut = 48000;
  NullSoundDevice device(NullSoundDevice::Clock::Manual, kOut);
  const auto words = testing::sineWords(c.bits, c.channels, c.rate, 1000, 0.5);
  // Truncates like sineWords does, so both agree on the frame count: 22025 Hz gives 11012 frames.
  const std::int64_t frames = static_cast<std::int64_t>(0.5 * c.rate);
  auto buffer = makeBuffer(device, formatOf(c.bits, c.channels, c.rate), words,
                           frames * c.bits * c.channels / 8);
  ASSERT_TRUE(buffer->play(PlayMode::Once).ok());
  EXPECT_EQ(buffer->status(), platform::kStatusPlaying);
  std::vector<float> out;
  // One second at 48000 Hz is twice the buffer's half second, so the tail after the end is
  // captured too.
  device.advance(kOut, &out);
  for (int ch = 0; ch < 2; ++ch) {
    // The window 1000..23000 stays inside the roughly 24000 output frames the tone lasts. It skips
    // the edges, where a resampler may not yet have settled.
    const auto m = testing::measure(out, ch, 1000, 23000, kOut);
    EXPECT_NEAR(m.hz, 1000, 1) << "channel " << ch;
    // A sine of amplitude 0.5 has RMS 0.5 / √2 ≈ 0.354. 8-bit input gets a wider margin because it
    // is quantised to steps of 1/127. Checking both channels also covers mono sources being sent
    // to both sides.
    EXPECT_NEAR(m.rms, 0.5 / std::sqrt(2.0), c.bits == 8 ? 0.01 : 0.002) << "channel " << ch;
  }
  // The sound ends where the buffer's frames end at the output rate.
  const std::int64_t endFrame = frames * kOut / c.rate;
  EXPECT_GT(testing::measure(out, 0, endFrame - 400, endFrame - 10, kOut).rms, 0.2);
  // The 40-frame gap after the end leaves room for a resampler's short tail before silence is
  // required.
  EXPECT_LT(testing::measure(out, 0, endFrame + 40, endFrame + 2000, kOut).rms, 1e-4);
  EXPECT_EQ(buffer->status(), 0);
  // Once the buffer has played to its end, position equals its byte length.
  EXPECT_EQ(buffer->position(), frames * c.bits * c.channels / 8);
}

// 22025 Hz divides neither 48000 nor 44100 evenly, so the resampler has to handle a fractional
// step.
INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat,
                         ::testing::Values(FormatCase{16, 2, 44100}, FormatCase{16, 1, 44100},
                                           FormatCase{8, 2, 22050}, FormatCase{8, 1, 22025},
                                           FormatCase{16, 2, 22025}, FormatCase{16, 1, 8000},
                                           FormatCase{16, 2, 48000}, FormatCase{16, 2, 96000}));

struct LevelCase {
  std::int32_t volume, pan;
  // Volume and pan appear to be in hundredths of a decibel: -3000 gives 10^(-30/20) = 0.0316228.
  // Pan lowers only the far side, so pan -600 leaves the left at 1 and takes the right to
  // 0.501187. Volume -3000 with pan 2000 gives the left 10^(-50/20) = 0.00316228 and the right
  // 0.0316228.
  double left, right;  // expected gains
};

class VolumeAndPan : public ::testing::TestWithParam<LevelCase> {};

TEST_P(VolumeAndPan, SetTheGainOfEachSide) {
  const LevelCase c = GetParam();
  NullSoundDevice device(NullSoundDevice::Clock::Manual, 44100);
  const auto words = testing::sineWords(16, 2, 44100, 1000, 0.5);
  auto buffer = makeBuffer(device, formatOf(16, 2, 44100), words);
  ASSERT_TRUE(buffer->setVolume(c.volume).ok());
  ASSERT_TRUE(buffer->setPan(c.pan).ok());
  ASSERT_TRUE(buffer->play(PlayMode::Once).ok());
  std::vector<float> out;
  device.advance(20000, &out);
  const double full = 0.5 / std::sqrt(2.0);
  // The tolerance is absolute, so near-silent cases such as -10000 must come out within 1e-3 of
  // zero.
  EXPECT_NEAR(testing::measure(out, 0, 0, 20000, 44100).rms, full * c.left, 1e-3);
  EXPECT_NEAR(testing::measure(out, 1, 0, 20000, 44100).rms, full * c.right, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Levels, VolumeAndPan,
                         ::testing::Values(LevelCase{0, 0, 1, 1},
                                           LevelCase{-3000, 0, 0.0316228, 0.0316228},
                                           LevelCase{-600, 0, 0.501187, 0.501187},
                                           LevelCase{-10000, 0, 0, 0}, LevelCase{0, -10000, 1, 0},
                                           LevelCase{0, 10000, 0, 1},
                                           LevelCase{0, -600, 1, 0.501187},
                                           LevelCase{-3000, 2000, 0.00316228, 0.0316228}));

TEST(SoundDevice, RangesAndEffectsAreChecked) {
  NullSoundDevice device(NullSoundDevice::Clock::Manual);
  auto buffer = makeBuffer(device, formatOf(16, 2, 44100), std::vector<std::int16_t>(100));
  // Volume above 0 or below -10000 is refused, and so is pan above 10000.
  EXPECT_FALSE(buffer->setVolume(1).ok());
  EXPECT_FALSE(buffer->setVolume(-10001).ok());
  EXPECT_FALSE(buffer->setPan(10001).ok());
  EXPECT_TRUE(buffer->setEffects({}).ok());
  const std::string chorus = "chorus";
  // Plain effect names are not ids, so the list is refused.
  EXPECT_FALSE(buffer->setEffects({&chorus, 1}).ok());
  // A write whose size does not match the buffer's 100 words is refused.
  EXPECT_FALSE(buffer->write(std::vector<std::int16_t>(99)).ok());
  std::vector<std::int16_t> back(100, 7);
  EXPECT_TRUE(buffer->read(back).ok());
  // Read overwrites all 100 sevens with the zeros written at creation.
  EXPECT_EQ(back, std::vector<std::int16_t>(100));
}

// The sound a buffer sends out over `ms`, played once from its start.
std::vector<float> played(NullSoundDevice& device, platform::SoundBuffer& buffer, double ms) {
  // The previous play left the position at the end, so it is rewound. Stopping afterwards lets the
  // next call start from a clean state.
  EXPECT_TRUE(buffer.setPosition(0).ok());
  EXPECT_TRUE(buffer.play(PlayMode::Once).ok());
  std::vector<float> out;
  device.advanceMs(ms, &out);
  EXPECT_TRUE(buffer.stop().ok());
  return out;
}

TEST(SoundDevice, EffectsChangeWhatTheBufferSoundsAndAnEmptyListRemovesThem) {
  NullSoundDevice device(NullSoundDevice::Clock::Manual, 44100);
  auto buffer =
      makeBuffer(device, formatOf(16, 2, 44100), testing::sineWords(16, 2, 44100, 1000, 1.0, 0.25));
  const auto dry = played(device, *buffer, 500);
  // Measures 0.1 s to 0.5 s, which skips any start-up transient of an effect.
  const double dryRms = testing::measure(dry, 0, 4410, 22050, 44100).rms;

  const std::vector<std::string> eq = {std::string(fx::kEqId)};
  ASSERT_TRUE(buffer->setEffects(eq).ok());
  ASSERT_TRUE(buffer->setEffectParams(0, fx::EqParams{1000, 12, 6}).ok());
  const auto boosted = played(device, *buffer, 500);
  // The boosted 1 kHz tone's RMS ratio to the dry tone is expressed in decibels and must land at 6
  // dB within 0.5.
  EXPECT_NEAR(20 * std::log10(testing::measure(boosted, 0, 4410, 22050, 44100).rms / dryRms), 6,
              0.5);

  // Effects in list order: the gargle's silence at its troughs survives the equaliser after it.
  const std::vector<std::string> two = {std::string(fx::kGargleId), std::string(fx::kEqId)};
  ASSERT_TRUE(buffer->setEffects(two).ok());
  ASSERT_TRUE(buffer->setEffectParams(0, fx::GargleParams{2, fx::kSine}).ok());
  const auto gargled = played(device, *buffer, 500);
  // The window 16000..17000 lies around 0.375 s, three quarters of the way through the 0.5 s
  // period of a 2 Hz modulator.
  EXPECT_LT(testing::measure(gargled, 0, 16000, 17000, 44100).rms, 0.1 * dryRms);

  ASSERT_TRUE(buffer->setEffects({}).ok());
  // Compared for exact equality: removing every effect must give back the dry output sample for
  // sample.
  EXPECT_EQ(played(device, *buffer, 500), dry);
}

TEST(SoundDevice, EffectsSwitchedOnOrOffDuringPlayDoNotClick) {
  NullSoundDevice device(NullSoundDevice::Clock::Manual, 44100);
  auto buffer =
      makeBuffer(device, formatOf(16, 2, 44100), testing::sineWords(16, 2, 44100, 202.5, 2.0, 0.5));
  ASSERT_TRUE(buffer->play(PlayMode::Once).ok());
  std::vector<float> out;
  // 100 ms is 4410 frames, the first switch point.
  device.advanceMs(100, &out);
  // A distortion 60 dB down: switched in at once, the sound would drop by half full scale.
  const std::vector<std::string> ids = {std::string(fx::kDistortionId)};
  fx::DistortionParams quiet;
  quiet.gain = -60;
  ASSERT_TRUE(buffer->setEffects(ids).ok());
  ASSERT_TRUE(buffer->setEffectParams(0, quiet).ok());
  device.advanceMs(50, &out);
  // Replaced as the window replaces a chain: first an empty list, then the new one.
  ASSERT_TRUE(buffer->setEffects({}).ok());
  ASSERT_TRUE(buffer->setEffects(ids).ok());
  device.advanceMs(100, &out);
  ASSERT_TRUE(buffer->setEffects({}).ok());
  device.advanceMs(100, &out);
  // The switches (100, 150, 250 ms) fall away from the sine's zero crossings; its own steepest
  // step is 2π × 202.5 / 44100 × 0.5.
  float steepest = 0;
  // Stepping by 2 compares each left sample with the previous frame's left sample.
  for (std::size_t i = 2; i < out.size(); i += 2)
    steepest = std::max(steepest, std::abs(out[i] - out[i - 2]));
  // The sine's own largest step is 2π × 202.5 / 44100 × 0.5 ≈ 0.0144. Cutting straight to -60 dB
  // would jump by up to 0.5, far over the 0.02 limit.
  EXPECT_LT(steepest, 0.02f);
  // The window runs from 1000 frames after the 100 ms switch to the 250 ms removal. It spans the
  // empty-then-new replacement at 150 ms, which must not let the loud tone back through.
  EXPECT_LT(testing::measure(out, 0, 4410 + 1000, 11025, 44100).rms, 0.01);  // it was attached
  // After removal the tone returns to an RMS near 0.354, well above 0.3.
  EXPECT_GT(testing::measure(out, 0, 11025 + 1000, 15435, 44100).rms, 0.3);  // and removed
}

TEST(SoundDevice, EffectParametersOutsideTheirRangesAreRefusedAndChangeNothing) {
  NullSoundDevice device(NullSoundDevice::Clock::Manual, 44100);
  auto buffer =
      makeBuffer(device, formatOf(16, 2, 44100), testing::sineWords(16, 2, 44100, 1000, 1.0, 0.25));
  // Parameters are refused while the buffer has no effect chain.
  EXPECT_FALSE(buffer->setEffectParams(0, fx::ChorusParams{}).ok());  // no chain
  const std::vector<std::string> ids = {std::string(fx::kChorusId), std::string(fx::kGargleId)};
  ASSERT_TRUE(buffer->setEffects(ids).ok());
  fx::ChorusParams delay50;
  delay50.delay = 50;
  // A delay of 50 is outside the chorus range, whose top appears to be 20.
  EXPECT_FALSE(buffer->setEffectParams(0, delay50).ok());
  EXPECT_FALSE(buffer->setEffectParams(0, fx::GargleParams{}).ok());  // not a chorus
  // Index 2 is past the end of a two-entry chain.
  EXPECT_FALSE(buffer->setEffectParams(2, fx::GargleParams{}).ok());  // past the end
  const std::vector<std::string> unknown = {std::string(fx::kEqId), "GUID_DSFX_ECHO"};
  // One unknown id makes the whole list fail.
  EXPECT_FALSE(buffer->setEffects(unknown).ok());
  // The chain in place is the one set before.
  EXPECT_TRUE(buffer->setEffectParams(1, fx::GargleParams{}).ok());
}

TEST(SoundDevice, FailuresCreateNothing) {
  NullSoundDevice device(NullSoundDevice::Clock::Manual);
  SoundBufferDesc d;
  d.bytes = 100;
  // 24-bit samples are refused.
  d.format = formatOf(24, 2, 44100);
  EXPECT_FALSE(device.createBuffer(d).result.ok());
  d.format = formatOf(16, 2, 44100);
  d.bytes = 0;
  // A zero byte count yields no buffer.
  EXPECT_FALSE(device.createBuffer(d).buffer);
  platform::NoSoundDevice none;
  d.bytes = 100;
  const auto created = none.createBuffer(d);
  EXPECT_FALSE(created.buffer);
  // The device without sound hands back no buffer and reports kNoSoundDevice.
  EXPECT_EQ(created.result.error(), platform::kNoSoundDevice);
}

TEST(SoundDevice, StopKeepsThePositionAndPlayResumesThere) {
  NullSoundDevice device(NullSoundDevice::Clock::Manual, 44100);
  auto buffer =
      makeBuffer(device, formatOf(16, 2, 44100), testing::sineWords(16, 2, 44100, 500, 1));
  ASSERT_TRUE(buffer->play(PlayMode::Once).ok());
  // 10000 frames of 4 bytes each take the position to 40000. Advancing again while stopped must
  // not move it.
  device.advance(10000);
  ASSERT_TRUE(buffer->stop().ok());
  device.advance(10000);
  EXPECT_EQ(buffer->position(), 40000);
  EXPECT_EQ(buffer->status(), 0);
  ASSERT_TRUE(buffer->play(PlayMode::Once).ok());
  device.advance(5000);
  // Play resumes from 40000, and 5000 more frames add 20000 bytes.
  EXPECT_EQ(buffer->position(), 60000);
  ASSERT_TRUE(buffer->setPosition(1003).ok());  // rounded down to a whole frame
  EXPECT_EQ(buffer->position(), 1000);
  ASSERT_TRUE(buffer->setPosition(1 << 30).ok());  // kept inside the buffer
  device.advance(10);
  // The clamped position is at or next to the buffer's end (176400 bytes), so the ten frames
  // finish the play and status drops to 0.
  EXPECT_EQ(buffer->position(), 176400);
  EXPECT_EQ(buffer->status(), 0);
}

TEST(SoundDevice, LoopingWrapsWithoutAGap) {
  NullSoundDevice device(NullSoundDevice::Clock::Manual, 44100);
  // 441 frames hold exactly 10 periods of 1 kHz at 44100 Hz.
  const auto words = testing::sineWords(16, 2, 44100, 1000, 0.01);
  auto buffer = makeBuffer(device, formatOf(16, 2, 44100), words);
  ASSERT_TRUE(buffer->play(PlayMode::Looping).ok());
  std::vector<float> out;
  device.advance(44100, &out);
  EXPECT_EQ(buffer->status(), platform::kStatusPlaying | platform::kStatusLooping);
  // Output frame f must equal source frame f % 441 exactly, so each of the 100 wraps within a
  // second leaves no gap.
  for (int f = 0; f < 44100; ++f) ASSERT_EQ(out[2 * f], words[2 * (f % 441)] / 32768.0f) << f;
  ASSERT_TRUE(buffer->stop().ok());
  EXPECT_EQ(buffer->status(), 0);
}

struct ChainCase {
  int rate;
  std::int64_t splitFrame;
};
class Chaining : public ::testing::TestWithParam<ChainCase> {};

// A sound split over two chained buffers comes out as the unsplit sound would.
TEST_P(Chaining, SecondBufferContinuesSampleExactly) {
  const ChainCase c = GetParam();
  const auto words = testing::sineWords(16, 2, c.rate, 440, 1, 0.8);
  const auto format = formatOf(16, 2, c.rate);
  std::vector<float> whole, split;
  {
    NullSoundDevice device(NullSoundDevice::Clock::Manual, 48000);
    auto one = makeBuffer(device, format, words);
    ASSERT_TRUE(one->play(PlayMode::Once).ok());
    device.advance(60000, &whole);
  }
  {
    NullSoundDevice device(NullSoundDevice::Clock::Manual, 48000);
    // The split index is doubled because stereo has two words per frame.
    const std::vector<std::int16_t> first(words.begin(), words.begin() + 2 * c.splitFrame);
    const std::vector<std::int16_t> second(words.begin() + 2 * c.splitFrame, words.end());
    auto a = makeBuffer(device, format, first);
    auto b = makeBuffer(device, format, second);
    ASSERT_TRUE(a->chain(*b).ok());
    ASSERT_TRUE(a->play(PlayMode::Once).ok());
    // 30000 frames at 48000 Hz are 0.625 s. That is past every split point (at most 0.5 s) and
    // short of the 1 s total, so b must be the buffer playing.
    device.advance(30000, &split);
    EXPECT_EQ(b->status(), platform::kStatusPlaying);
    EXPECT_EQ(a->status(), 0);
    // 60000 frames are 1.25 s, past the sound's one second, so b has finished.
    device.advance(30000, &split);
    EXPECT_EQ(b->status(), 0);
  }
  ASSERT_EQ(whole.size(), split.size());
  float worst = 0;
  for (std::size_t i = 0; i < whole.size(); ++i)
    worst = std::max(worst, std::abs(whole[i] - split[i]));
  // A limit of 1e-6 means the resampling position must carry across the join. A restart at b would
  // show up as a phase error.
  EXPECT_LT(worst, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Rates, Chaining,
                         ::testing::Values(ChainCase{48000, 12345}, ChainCase{44100, 22050},
                                           ChainCase{22025, 7001}));

// What the UI reads is what is heard: the output latency is taken off the mixed position.
TEST(BufferMixer, PositionAndStatusLagByTheOutputLatency) {
  auto mixer = std::make_shared<platform::BufferMixer>(44100);
  SoundBufferDesc d;
  d.format = formatOf(16, 2, 44100);
  // 10000 frames of 16-bit stereo.
  d.bytes = 4 * 10000;
  auto created = mixer->createBuffer(d);
  auto& buffer = *created.buffer;
  ASSERT_TRUE(buffer.play(PlayMode::Once).ok());
  std::vector<float> out(2 * 1000);
  constexpr std::int64_t kLatency = 3000;
  // Heard position is mixed frames minus latency: 3000 - 3000 = 0.
  for (int i = 0; i < 3; ++i) mixer->render(out.data(), 1000, kLatency);
  EXPECT_EQ(buffer.position(), 0);  // 3000 frames mixed, none heard yet
  EXPECT_EQ(buffer.status(), platform::kStatusPlaying);
  for (int i = 0; i < 4; ++i) mixer->render(out.data(), 1000, kLatency);
  // After 7000 mixed frames, 4000 have been heard, which is 16000 bytes.
  EXPECT_EQ(buffer.position(), 4 * 4000);
  for (int i = 0; i < 5; ++i) mixer->render(out.data(), 1000, kLatency);
  // After 12000 mixed frames only 9000 have been heard, so the buffer still counts as playing even
  // though mixing passed its end.
  EXPECT_EQ(buffer.status(), platform::kStatusPlaying);  // mixed to the end, still sounding
  for (int i = 0; i < 2; ++i) mixer->render(out.data(), 1000, kLatency);
  // After 14000 mixed frames, 11000 have been heard, which passes the 10000-frame end.
  EXPECT_EQ(buffer.status(), 0);
  EXPECT_EQ(buffer.position(), 4 * 10000);
}

// A shared buffer plays the caller's bytes where they lie and keeps them alive after the caller
// has let go; a null share is silence and lets go of them.
TEST(SoundDevice, SharedBytesPlayInPlaceAndOutliveTheirOwner) {
  NullSoundDevice device(NullSoundDevice::Clock::Manual, 8000);
  SoundBufferDesc d;
  d.format = formatOf(16, 1, 8000);
  // 800 bytes are 400 mono 16-bit frames.
  d.bytes = 800;
  auto created = device.createBuffer(d);
  ASSERT_TRUE(created.buffer);
  auto& buffer = *created.buffer;
  auto owned = std::make_shared<std::vector<std::int16_t>>(500);
  for (std::size_t i = 0; i < owned->size(); ++i) (*owned)[i] = static_cast<std::int16_t>(i * 50);
  const std::vector<std::int16_t> expected(*owned);
  // An aliasing shared_ptr: it shares ownership of the vector but points at word 100, leaving 800
  // bytes from there to the end.
  std::shared_ptr<const std::uint8_t> bytes(
      owned, reinterpret_cast<const std::uint8_t*>(owned->data() + 100));
  EXPECT_FALSE(buffer.share(bytes, 798).ok());  // shorter than the buffer
  ASSERT_TRUE(buffer.share(bytes, 800).ok());
  // Three owners show the buffer holds the same vector rather than a copy.
  EXPECT_EQ(owned.use_count(), 3);  // ours, `bytes` and the buffer's: no copy
  owned.reset();
  bytes.reset();
  ASSERT_TRUE(buffer.play(PlayMode::Once).ok());
  std::vector<float> out;
  device.advance(400, &out);
  // Only the left output is checked; frame f must be source word 100 + f.
  for (int f = 0; f < 400; ++f) ASSERT_EQ(out[2 * f], expected[100 + f] / 32768.0f) << f;

  ASSERT_TRUE(buffer.stop().ok());
  ASSERT_TRUE(buffer.setPosition(0).ok());
  // A null share reads back as zeros and plays as silence.
  ASSERT_TRUE(buffer.share(nullptr, 0).ok());
  std::vector<std::int16_t> words(400, 1);
  ASSERT_TRUE(buffer.read(words).ok());
  EXPECT_TRUE(std::all_of(words.begin(), words.end(), [](std::int16_t w) { return w == 0; }));
  ASSERT_TRUE(buffer.play(PlayMode::Once).ok());
  out.clear();
  device.advance(400, &out);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0; }));
}

// Stop returns only once the audio thread has finished any block it was mixing: the bytes may
// then change and no output carries the change.
TEST(SoundDevice, StopWaitsForTheBlockBeingMixed) {
  auto mixer = std::make_shared<platform::BufferMixer>(44100);
  std::atomic<bool> quit{false}, heardAfterStop{false};
  constexpr std::int16_t kChanged = -20000;
  // The audio thread mixes 256-frame blocks with no latency. It raises the flag if any output
  // sample equals the changed value, which can only come from bytes rewritten after a stop.
  std::thread audio([&] {
    std::vector<float> out(2 * 256);
    while (!quit) {
      mixer->render(out.data(), 256, 0);
      for (float v : out)
        if (v == kChanged / 32768.0f) heardAfterStop = true;
    }
  });
  SoundBufferDesc d;
  d.format = formatOf(16, 2, 44100);
  d.bytes = 4 * 4410;
  for (int round = 0; round < 200 && !heardAfterStop; ++round) {
    // The buffer plays 1000 and is later overwritten with -20000, so the two values cannot be
    // confused.
    auto owned = std::make_shared<std::vector<std::int16_t>>(2 * 4410, 1000);
    // A slot comes back only when the audio thread has let the previous round's buffer go, which
    // on a loaded machine may take a while.
    platform::CreatedBuffer created;
    ASSERT_TRUE(testing::waitFor(
        [&] {
          // Retried inside waitFor, so `created` holds the last attempt, and that attempt's error
          // is reported on failure.
          created = mixer->createBuffer(d);
          return created.buffer != nullptr;
        },
        std::chrono::seconds(10)))
        << created.result.error();
    ASSERT_TRUE(created.buffer
                    ->share({owned, reinterpret_cast<const std::uint8_t*>(owned->data())}, d.bytes)
                    .ok());
    ASSERT_TRUE(created.buffer->play(PlayMode::Looping).ok());
    // The sleep varies from 0 to 600 µs with round % 7, so the stop lands at different points of
    // the audio thread's block.
    std::this_thread::sleep_for(std::chrono::microseconds(100 * (round % 7)));
    ASSERT_TRUE(created.buffer->stop().ok());
    // If stop returned while a block was still reading these bytes, that block could carry -20000
    // and set the flag.
    std::fill(owned->begin(), owned->end(), kChanged);
  }
  // The thread is joined before the check, so its last block has been fully examined.
  quit = true;
  audio.join();
  EXPECT_FALSE(heardAfterStop);
}

}  // namespace
}  // namespace kelvora
