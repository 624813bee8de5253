#pragma once
// A sound device without a sound card: the mixer runs as it would for a real device and its
// output is thrown away. With the real-time clock a thread consumes the audio at the output
// rate, so positions, status and the end of play behave as they do with sound. With the manual
// clock nothing moves until the owner consumes audio with advance(): tests control time exactly.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/sound_device.h"

namespace kelvora::platform {

class BufferMixer;

class NullSoundDevice final : public SoundDevice {
 public:
  enum class Clock { RealTime, Manual };
  static constexpr std::int32_t kDefaultRate = 48000;

  explicit NullSoundDevice(Clock clock = Clock::RealTime, std::int32_t outputRate = kDefaultRate);
  ~NullSoundDevice() override;
  NullSoundDevice(const NullSoundDevice&) = delete;
  NullSoundDevice& operator=(const NullSoundDevice&) = delete;

  std::string name() const override { return "null"; }
  CreatedBuffer createBuffer(const SoundBufferDesc& desc) override;
  OutputTap* tap() override;
  std::int32_t outputRate() const override { return rate_; }

  // Manual clock only; the caller then plays the part of the audio thread, so it must be the
  // thread that uses the buffers. Consumes `frames` output frames and, when `captured` is given,
  // appends them to it (interleaved stereo).
  void advance(std::int64_t frames, std::vector<float>* captured = nullptr);
  void advanceMs(double ms, std::vector<float>* captured = nullptr);

 private:
  void run();

  const std::int32_t rate_;
  std::shared_ptr<BufferMixer> mixer_;
  std::vector<float> scratch_;  // owned by whichever thread renders
  std::atomic<bool> quit_{false};
  std::thread clock_;
};

}  // namespace kelvora::platform
