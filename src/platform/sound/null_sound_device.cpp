/*
 * Drives a BufferMixer with no sound card. In real-time mode a thread renders blocks as the steady
 * clock passes and discards them. In manual mode advance() renders on the caller's thread and can
 * capture the interleaved stereo output.
 */
#include "platform/sound/null_sound_device.h"

#include <chrono>

#include "platform/sound/buffer_mixer.h"

namespace kelvora::platform {

namespace {
constexpr std::int64_t kBlockFrames = 512;
}

NullSoundDevice::NullSoundDevice(Clock clock, std::int32_t outputRate)
    : rate_(outputRate),
      mixer_(std::make_shared<BufferMixer>(outputRate)),
      scratch_(2 * kBlockFrames) {
  // The manual clock starts no thread, so the destructor's join is skipped.
  if (clock == Clock::RealTime) clock_ = std::thread([this] { run(); });
}

NullSoundDevice::~NullSoundDevice() {
  // The thread checks quit_ after each 5 ms sleep, so join waits about one sleep plus its
  // rendering.
  quit_ = true;
  if (clock_.joinable()) clock_.join();
}

CreatedBuffer NullSoundDevice::createBuffer(const SoundBufferDesc& desc) {
  return mixer_->createBuffer(desc);
}

OutputTap* NullSoundDevice::tap() {
  return &mixer_->tap();
}

void NullSoundDevice::advance(std::int64_t frames, std::vector<float>* captured) {
  while (frames > 0) {
    const std::int64_t n = std::min(frames, kBlockFrames);
    mixer_->render(scratch_.data(), n, 0);
    if (captured) captured->insert(captured->end(), scratch_.begin(), scratch_.begin() + 2 * n);
    frames -= n;
  }
}

void NullSoundDevice::advanceMs(double ms, std::vector<float>* captured) {
  // Truncates: 10 ms at 48000 Hz is 480 frames, and less than one frame renders nothing.
  advance(static_cast<std::int64_t>(ms * rate_ / 1000), captured);
}

// Consumes audio in blocks as the steady clock passes, the way a sound card would.
void NullSoundDevice::run() {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  std::int64_t rendered = 0;
  while (!quit_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto elapsed = std::chrono::duration<double>(clock::now() - start).count();
    const auto due = static_cast<std::int64_t>(elapsed * rate_);
    // Only whole blocks render, so consumption trails the clock by fewer than 512 frames; after a
    // long sleep several blocks catch up at once.
    while (rendered + kBlockFrames <= due) {
      mixer_->render(scratch_.data(), kBlockFrames, 0);
      rendered += kBlockFrames;
    }
  }
}

}  // namespace kelvora::platform
