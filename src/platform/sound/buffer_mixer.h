#pragma once
// The buffer mixer behind every sound device of the program: it keeps the sound buffers,
// converts each from its own PCM format and rate to the output rate and sums them into one
// stereo float stream.
//
// Threads:
//  - the user-interface thread creates buffers and calls every SoundBuffer operation; commands
//    go to the audio thread through an SPSC queue, and data the audio thread lets go of comes
//    back through another one to be freed here;
//  - the audio thread (the device's callback, or the null device's clock) calls render() only.
//    It takes no locks, allocates and frees nothing and does no I/O. After each block it publishes
//    every buffer's position and status, and the UI reads them back with the output latency
//    taken off.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "fx/effects.h"
#include "platform/sound/output_tap.h"
#include "platform/sound/resampler.h"
#include "platform/sound/spsc_queue.h"
#include "platform/sound_device.h"

namespace kelvora::platform {

// The PCM bytes of one buffer with their format and resampler; immutable while the audio thread
// holds it. The bytes are the buffer's own copy or a share of its caller's memory; a source
// without bytes is silence. Created and destroyed on the UI thread only.
struct VoiceSource {
  std::shared_ptr<const std::uint8_t> bytes;
  std::int64_t size = 0;
  std::int64_t frames = 0;
  PcmFormat format;
  Resampler resampler;

  VoiceSource(const PcmFormat& f, std::int64_t bytes, std::int32_t outputRate,
              std::shared_ptr<const std::uint8_t> data);
};

class BufferMixer : public std::enable_shared_from_this<BufferMixer> {
 public:
  static constexpr int kVoices = 64;

  explicit BufferMixer(std::int32_t outputRate);
  ~BufferMixer();
  BufferMixer(const BufferMixer&) = delete;
  BufferMixer& operator=(const BufferMixer&) = delete;

  std::int32_t outputRate() const { return outputRate_; }

  // UI thread.
  CreatedBuffer createBuffer(const SoundBufferDesc& desc);
  // Output frames the audio thread has mixed so far.
  std::int64_t renderedFrames() const;
  // Returns once a render that may have begun before this call has ended: commands sent before
  // the call are then applied before anything more is mixed.
  void awaitRender() const;

  // Audio thread only: mixes `frames` stereo frames into `out` (interleaved, overwritten).
  // `latencyFrames` is how long the block takes from here to the listener. Each block mixed is
  // published on the tap.
  void render(float* out, std::int64_t frames, std::int64_t latencyFrames);

  // The tap on the mixed output; read on the UI thread.
  OutputTap& tap() { return tap_; }

 private:
  friend class MixedSoundBuffer;

  enum class Op : std::uint8_t {
    Attach,
    Play,
    Stop,
    SetPosition,
    SetGain,
    Chain,
    Release,
    SetEffects,
    SetEffectParams
  };
  struct Command {
    Op op = Op::Stop;
    int slot = 0;
    int other = -1;  // the chained slot
    bool looping = false;
    std::int64_t frame = 0;
    float gainLeft = 1, gainRight = 1;
    std::uint64_t serial = 0;
    VoiceSource* source = nullptr;
    fx::EffectChain* effects = nullptr;  // SetEffects: the new chain, null for none
    std::size_t position = 0;            // SetEffectParams: the effect in the chain
    fx::EffectParams params;
  };
  struct Returned {
    VoiceSource* source = nullptr;       // to free
    fx::EffectChain* effects = nullptr;  // to free
    int freedSlot = -1;                  // a released slot that may be used again
  };

  // Audio thread state of one slot.
  struct Voice {
    VoiceSource* source = nullptr;
    std::uint64_t pos = 0;  // source frames, 32.32 fixed point
    bool playing = false;
    bool looping = false;
    bool mixedAhead = false;  // started by a chain in this block and already mixed
    int chain = -1;
    int prev = -1;  // the buffer that chained into this one, for the frames before its start
    float gainLeft = 1, gainRight = 1;
    std::uint64_t serial = 0;
    fx::EffectChain* effects = nullptr;
    // A chain replaced during play fades out (null: the dry sound) while the new one fades in.
    fx::EffectChain* fadingEffects = nullptr;
    int fadeLeft = 0;  // frames of the cross-fade still to go
  };

  // What the audio thread publishes after each block, kept for the latest kHistory blocks.
  static constexpr int kHistory = 1024;
  struct Published {
    std::array<std::atomic<std::int64_t>, kHistory> frame{};   // source frame
    std::array<std::atomic<std::uint64_t>, kHistory> state{};  // serial << 8 | status
  };

  // UI thread.
  bool send(const Command& c);
  void collect();
  struct Heard {
    bool known = false;  // false: nothing of this slot's latest command is audible yet
    std::int64_t frame = 0;
    int status = 0;
  };
  Heard heard(int slot, std::uint64_t serial) const;
  void retire(VoiceSource* s);

  // Audio thread.
  void apply(const Command& c);
  void retireFromAudio(VoiceSource* s);
  void retireFromAudio(fx::EffectChain* e);
  void mix(int slot, float* out, std::int64_t frames);
  void mixThroughEffects(int slot, float* out, std::int64_t frames);
  bool frameAt(const Voice& v, std::int64_t index, float& left, float& right) const;

  const std::int32_t outputRate_;
  SpscQueue<Command, 4096> commands_;
  SpscQueue<Returned, 4096> returned_;

  // UI thread only.
  std::vector<int> freeSlots_;
  std::uint64_t nextSerial_ = 1;
  std::vector<VoiceSource*> pendingRetire_;

  // Audio thread only.
  std::array<Voice, kVoices> voices_{};
  std::array<VoiceSource*, 256> toReturn_{};  // retired sources the return queue had no room for
  int toReturnCount_ = 0;
  std::array<fx::EffectChain*, 256> effectsToReturn_{};  // the same for effect chains
  int effectsToReturnCount_ = 0;
  // A voice with effects is mixed here first, in pieces of this many frames.
  static constexpr std::int64_t kEffectFrames = 512;
  std::array<float, 2 * kEffectFrames> effectScratch_{};
  std::array<float, 2 * kEffectFrames> fadeScratch_{};
  static constexpr int kEffectFadeFrames = 256;

  // Written by the audio thread, read by the UI thread.
  std::array<std::atomic<std::int64_t>, kHistory> blockEnd_{};  // output frames after each block
  std::atomic<std::int64_t> blocks_{0};
  mutable std::atomic<std::uint64_t> renders_{0};  // odd while the audio thread is inside render()
  std::atomic<std::int64_t> latency_{0};
  std::unique_ptr<std::array<Published, kVoices>> published_;
  OutputTap tap_;
};

}  // namespace kelvora::platform
