#pragma once
// The capture side of the sound device layer: a capture device on the default input and capture
// buffers created from a descriptor, started, stopped and read once at the end.
//
// A capture buffer keeps everything captured from start to stop: it grows past the size of its
// descriptor rather than wrapping, so a recording longer than asked for loses nothing.
// Threads: the operations are for the user-interface thread; capture runs on a thread of its own.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/sound_device.h"

namespace kelvora::platform {

class OutputTap;

class CaptureBuffer {
 public:
  virtual ~CaptureBuffer() = default;
  virtual const SoundBufferDesc& desc() const = 0;
  virtual DeviceResult start() = 0;
  // On return nothing more is captured.
  virtual DeviceResult stop() = 0;
  // Bytes captured so far, whole frames.
  virtual std::int64_t capturedBytes() const = 0;
  // Copies `bytes` from the buffer's start into `words` (little-endian, two bytes per word); past
  // what was captured the words are silence. Fails when `words` is too short.
  virtual DeviceResult read(std::span<std::int16_t> words, std::int64_t bytes) const = 0;
};

struct CreatedCapture {
  std::unique_ptr<CaptureBuffer> buffer;  // null on failure
  DeviceResult result;
};

class CaptureDevice {
 public:
  virtual ~CaptureDevice() = default;
  virtual std::string name() const = 0;
  // 16-bit PCM at the descriptor's rate and channels.
  virtual CreatedCapture createBuffer(const SoundBufferDesc& desc) = 0;
  // The tap on what the device's capture buffers capture, block by block; null when it has none.
  virtual OutputTap* tap() { return nullptr; }
};

inline constexpr const char* kNoCaptureDevice = "No sound input is available.";

}  // namespace kelvora::platform
