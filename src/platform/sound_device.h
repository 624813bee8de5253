#pragma once
// The sound device the program plays through: sound buffers created from a descriptor, filled by
// whole-buffer writes, played once or looping, and mixed by the device into one output stream.
//
// Threads: every operation here is for the user-interface thread only. Implementations hand the
// commands to their audio thread without locks and read positions and status back atomically.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "fx/effect_params.h"

namespace kelvora::platform {

class OutputTap;

// Descriptor flags: volume, pan and effect control, and a buffer that keeps sounding when the
// window loses the focus. Play asks for all four (33472).
inline constexpr std::uint32_t kCtrlPan = 0x40;
inline constexpr std::uint32_t kCtrlVolume = 0x80;
inline constexpr std::uint32_t kCtrlFx = 0x200;
inline constexpr std::uint32_t kGlobalFocus = 0x8000;
inline constexpr std::uint32_t kPlayBufferFlags = kCtrlPan | kCtrlVolume | kCtrlFx | kGlobalFocus;

// Status bits of a buffer.
inline constexpr int kStatusPlaying = 1;
inline constexpr int kStatusLooping = 4;

// Volume in hundredths of a decibel and pan in hundredths of a decibel of attenuation of the
// other side.
inline constexpr std::int32_t kVolumeMax = 0;
inline constexpr std::int32_t kVolumeMin = -10000;
inline constexpr std::int32_t kPanLeft = -10000;
inline constexpr std::int32_t kPanRight = 10000;

struct PcmFormat {
  int formatTag = 1;  // integer PCM
  int channels = 2;
  std::int32_t sampleRate = 44100;
  std::int32_t bytesPerSecond = 176400;
  int blockAlign = 4;
  int bitsPerSample = 16;

  friend bool operator==(const PcmFormat&, const PcmFormat&) = default;
};

struct SoundBufferDesc {
  std::uint32_t flags = kPlayBufferFlags;
  std::int64_t bytes = 0;
  PcmFormat format;
};

enum class PlayMode { Once, Looping };

// The outcome of a device operation: empty on success, else the description to show the user.
class [[nodiscard]] DeviceResult {
 public:
  DeviceResult() = default;
  static DeviceResult failure(std::string text) {
    DeviceResult r;
    r.error_ = std::move(text);
    return r;
  }
  bool ok() const { return error_.empty(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
};

// One sound buffer. Releasing it (destroying the object) silences it at once.
class SoundBuffer {
 public:
  virtual ~SoundBuffer() = default;

  virtual const SoundBufferDesc& desc() const = 0;

  // Whole-buffer write: copies the buffer's own size in bytes from the start of `words`
  // (little-endian, two bytes per word). Fails when `words` holds fewer bytes than that.
  virtual DeviceResult write(std::span<const std::int16_t> words) = 0;
  // Whole-buffer write without a copy: the buffer plays its own size in bytes from `bytes` where
  // they lie, and holds a share of them until the next write or share, or its release. Fails when
  // `available` (the bytes from `bytes` on) is less than the buffer's size. Null `bytes` make the
  // buffer silent and let go of what it held. The bytes must not change while the buffer plays:
  // once stop() has returned the device reads them no more.
  virtual DeviceResult share(std::shared_ptr<const std::uint8_t> bytes, std::int64_t available) = 0;
  // Whole-buffer read into the start of `words`; fails when `words` is too short.
  virtual DeviceResult read(std::span<std::int16_t> words) const = 0;

  // Starts at the current position. Once: stops at the end (or continues into the chained
  // buffer). Looping: wraps to the start without a gap.
  virtual DeviceResult play(PlayMode mode) = 0;
  // Silences the buffer; the position stays where the sound stopped. On return the device has
  // finished reading the buffer's bytes.
  virtual DeviceResult stop() = 0;
  // Byte offset from the buffer's start, rounded down to a whole frame, within the buffer.
  virtual DeviceResult setPosition(std::int64_t bytes) = 0;
  // The byte offset that is being heard now: the device's output latency is taken off.
  virtual std::int64_t position() const = 0;
  // kStatusPlaying, plus kStatusLooping while looping; 0 when silent. Follows what is heard.
  virtual int status() const = 0;

  virtual DeviceResult setVolume(std::int32_t hundredthsDb) = 0;  // kVolumeMin..kVolumeMax
  virtual DeviceResult setPan(std::int32_t pan) = 0;              // kPanLeft..kPanRight

  // The buffer's effect list (identifiers of fx::kEffectIds), applied in order to what the
  // buffer sounds; each effect starts with its start record. An empty list removes all effects.
  // An unknown identifier fails and leaves the list as it was.
  virtual DeviceResult setEffects(std::span<const std::string> effectIds) = 0;
  // All parameters of the effect at `position` of the list at once. Fails, changing nothing,
  // when there is no effect there, the record is another effect's, or a value lies outside the
  // effect's range.
  virtual DeviceResult setEffectParams(std::size_t position, const fx::EffectParams& params) = 0;

  // When this buffer, playing once, reaches its end, `next` starts from its own position in the
  // same output frame: the two sound as one continuous signal. Both must have the same format
  // and belong to the same device; `next` must outlive the chain or be released first.
  virtual DeviceResult chain(SoundBuffer& next) = 0;
};

struct CreatedBuffer {
  std::unique_ptr<SoundBuffer> buffer;  // null on failure
  DeviceResult result;
};

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  // A short name for messages and logs ("PortAudio: pulse", "null").
  virtual std::string name() const = 0;
  // A silent buffer of exactly the descriptor's size and format.
  virtual CreatedBuffer createBuffer(const SoundBufferDesc& desc) = 0;
  // The tap on the mixed output, block by block as the device plays it; null when the device
  // plays nothing.
  virtual OutputTap* tap() { return nullptr; }
  // The rate of the tap's frames; 0 when there is no tap.
  virtual std::int32_t outputRate() const { return 0; }
};

inline constexpr const char* kNoSoundDevice = "No sound device is available.";

// No device at all: every buffer operation fails, as the callers' failure rules expect.
class NoSoundDevice final : public SoundDevice {
 public:
  std::string name() const override { return "none"; }
  CreatedBuffer createBuffer(const SoundBufferDesc&) override {
    return {nullptr, DeviceResult::failure(kNoSoundDevice)};
  }
};

}  // namespace kelvora::platform
