#pragma once
// A capture buffer filled by a thread of its own from a blocking source of frames: the null
// device's clocked silence or a PortAudio input stream. Each block captured is published on the
// device's tap.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/capture_device.h"
#include "platform/sound/output_tap.h"

namespace kelvora::platform {

class ThreadedCapture final : public CaptureBuffer {
 public:
  // Fills `block` (interleaved 16-bit frames) and returns the frames read, 0 to end capture.
  using Source = std::function<std::int64_t(std::span<std::int16_t> block)>;
  // `begin` and `end` run on the user-interface thread around the capture thread's life. `tap`
  // may be null.
  ThreadedCapture(const SoundBufferDesc& desc, Source source, std::shared_ptr<OutputTap> tap,
                  std::function<bool()> begin = {}, std::function<void()> end = {});
  ~ThreadedCapture() override;

  const SoundBufferDesc& desc() const override { return desc_; }
  DeviceResult start() override;
  DeviceResult stop() override;
  std::int64_t capturedBytes() const override;
  DeviceResult read(std::span<std::int16_t> words, std::int64_t bytes) const override;

  // Frames per block of the capture thread (20 ms).
  std::int64_t blockFrames() const;

 private:
  SoundBufferDesc desc_;
  Source source_;
  std::shared_ptr<OutputTap> tap_;
  std::function<bool()> begin_;
  std::function<void()> end_;
  mutable std::mutex mutex_;
  std::vector<std::int16_t> captured_;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

// No sound input: silence, delivered in real time.
class NullCaptureDevice final : public CaptureDevice {
 public:
  std::string name() const override { return "null"; }
  CreatedCapture createBuffer(const SoundBufferDesc& desc) override;
  OutputTap* tap() override { return tap_.get(); }

 private:
  std::shared_ptr<OutputTap> tap_ = std::make_shared<OutputTap>();
};

}  // namespace kelvora::platform
