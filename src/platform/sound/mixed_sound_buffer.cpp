/*
 * The user-interface side of the buffer mixer: createBuffer() checks a format, takes a free slot,
 * attaches a silent source and wraps the slot in a MixedSoundBuffer. Each operation on that buffer
 * calls collect() to free what the audio thread handed back, builds a Command stamped with a
 * serial and sends it without waiting, except stop(), which waits out a running render. Position
 * and status come from what the mixer published for the block heard now; until a block carrying
 * the buffer's latest serial reaches the listener, the values the buffer set itself stand.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/sound/buffer_mixer.h"

namespace kelvora::platform {

namespace {

// Amplitude of a level in hundredths of a decibel; the bottom of the range is silence.
float amplitude(std::int32_t hundredthsDb) {
  if (hundredthsDb <= kVolumeMin) return 0;
  // Ten to the power of hundredths over 2000: -600 gives about 0.501 and 0 gives 1.
  return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

bool validFormat(const PcmFormat& f) {
  // Only plain PCM, mono or stereo, 8 or 16 bits, with blockAlign matching the rest: stereo 16-bit
  // must say 4.
  return f.formatTag == 1 && (f.channels == 1 || f.channels == 2) &&
         (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
         f.blockAlign == f.channels * f.bitsPerSample / 8 && f.sampleRate >= 100 &&
         f.sampleRate <= 768000;
}

}  // namespace

// The user-interface side of one buffer: it checks each request, hands it to the audio thread
// and answers position and status from what the audio thread has published.
class MixedSoundBuffer final : public SoundBuffer {
 public:
  MixedSoundBuffer(std::shared_ptr<BufferMixer> mixer, int slot, const SoundBufferDesc& desc,
                   VoiceSource* source, std::uint64_t serial)
      : mixer_(std::move(mixer)), slot_(slot), desc_(desc), current_(source), serial_(serial) {}

  // Frees what came back before sending Release; the audio thread hands this slot's source and
  // chains back, and the slot rejoins the free list at a later collect().
  ~MixedSoundBuffer() override {
    mixer_->collect();
    BufferMixer::Command c;
    c.op = BufferMixer::Op::Release;
    c.slot = slot_;
    mixer_->send(c);  // a full queue leaves the slot taken; the device is not running then
  }

  const SoundBufferDesc& desc() const override { return desc_; }

  DeviceResult write(std::span<const std::int16_t> words) override {
    if (static_cast<std::int64_t>(words.size()) * 2 < desc_.bytes)
      return DeviceResult::failure("The sound data is shorter than the sound buffer.");
    std::shared_ptr<std::uint8_t[]> copy;
    try {
      copy = std::make_shared_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(desc_.bytes));
    } catch (const std::bad_alloc&) {
      return DeviceResult::failure("There is not enough memory for the sound buffer.");
    }
    std::memcpy(copy.get(), words.data(), static_cast<std::size_t>(desc_.bytes));
    // The aliasing shared_ptr keeps the whole array alive while pointing at its first byte as the
    // const type VoiceSource holds.
    return attach(std::shared_ptr<const std::uint8_t>(copy, copy.get()));
  }

  DeviceResult share(std::shared_ptr<const std::uint8_t> bytes, std::int64_t available) override {
    // Null bytes attach a source without data, which mixes as silence.
    if (bytes && available < desc_.bytes)
      return DeviceResult::failure("The sound data is shorter than the sound buffer.");
    return attach(std::move(bytes));
  }

  DeviceResult read(std::span<std::int16_t> words) const override {
    if (static_cast<std::int64_t>(words.size()) * 2 < desc_.bytes)
      return DeviceResult::failure("The word array is shorter than the sound buffer.");
    if (current_->bytes)
      std::memcpy(words.data(), current_->bytes.get(), static_cast<std::size_t>(desc_.bytes));
    else
      std::memset(words.data(), 0, static_cast<std::size_t>(desc_.bytes));
    return {};
  }

  DeviceResult play(PlayMode mode) override {
    // Read before command() starts a new serial, while heard() can still match the published
    // blocks of the old one.
    const std::int64_t frame = heardFrame();
    BufferMixer::Command c = command(BufferMixer::Op::Play, true);
    c.looping = mode == PlayMode::Looping;
    if (!mixer_->send(c)) return notResponding();
    // Until the audio thread's report of the new serial is heard, position() gives this frame and
    // status() this status.
    uiFrame_ = frame;
    uiStatus_ = kStatusPlaying | (c.looping ? kStatusLooping : 0);
    return {};
  }

  DeviceResult stop() override {
    const std::int64_t frame = heardFrame();
    if (!mixer_->send(command(BufferMixer::Op::Stop, true))) return notResponding();
    // After stop() returns, no more of this buffer is mixed.
    mixer_->awaitRender();
    uiFrame_ = frame;
    uiStatus_ = 0;
    return {};
  }

  DeviceResult setPosition(std::int64_t bytes) override {
    const int status = this->status();
    BufferMixer::Command c = command(BufferMixer::Op::SetPosition, true);
    // Bytes to whole frames, held to the source: 1003 bytes at blockAlign 4 give frame 250, a
    // negative count gives 0, and a count past the end gives the frame count.
    c.frame = std::clamp<std::int64_t>(bytes / desc_.format.blockAlign, 0, current_->frames);
    if (!mixer_->send(c)) return notResponding();
    uiFrame_ = c.frame;
    uiStatus_ = status;
    return {};
  }

  std::int64_t position() const override { return heardFrame() * desc_.format.blockAlign; }

  int status() const override {
    const auto h = mixer_->heard(slot_, serial_);
    return h.known ? h.status : uiStatus_;
  }

  DeviceResult setVolume(std::int32_t hundredthsDb) override {
    if (hundredthsDb > kVolumeMax || hundredthsDb < kVolumeMin)
      return DeviceResult::failure("The volume is outside the range of the sound buffer.");
    volume_ = hundredthsDb;
    return sendGain();
  }

  DeviceResult setPan(std::int32_t pan) override {
    if (pan > kPanRight || pan < kPanLeft)
      return DeviceResult::failure("The pan is outside the range of the sound buffer.");
    pan_ = pan;
    return sendGain();
  }

  DeviceResult setEffects(std::span<const std::string> effectIds) override {
    std::unique_ptr<fx::EffectChain> chain;
    // An empty list sends a null chain, which removes the effects.
    if (!effectIds.empty()) {
      std::string error;
      try {
        chain = fx::EffectChain::make(effectIds, mixer_->outputRate(), error);
      } catch (const std::bad_alloc&) {
        error = "There is not enough memory for the sound effects.";
      }
      if (!chain) return DeviceResult::failure(error);
    }
    BufferMixer::Command c = command(BufferMixer::Op::SetEffects, false);
    c.effects = chain.get();
    if (!mixer_->send(c)) return notResponding();
    // If send failed, the chain is still owned by the unique_ptr and freed on return.
    effects_ = chain.release();  // the audio thread owns it now and hands it back to be freed
    return {};
  }

  DeviceResult setEffectParams(std::size_t position, const fx::EffectParams& params) override {
    if (!effects_) return DeviceResult::failure("The sound buffer has no sound effects.");
    // Parameters are checked here against this side's pointer to the chain; the audio thread
    // checks only the position.
    const std::string error = fx::checkParams(*effects_, position, params);
    if (!error.empty()) return DeviceResult::failure(error);
    BufferMixer::Command c = command(BufferMixer::Op::SetEffectParams, false);
    c.position = position;
    c.params = params;
    if (!mixer_->send(c)) return notResponding();
    return {};
  }

  DeviceResult chain(SoundBuffer& next) override {
    auto* other = dynamic_cast<MixedSoundBuffer*>(&next);
    if (!other || other->mixer_ != mixer_ || other == this)
      return DeviceResult::failure("The sound buffers cannot be chained.");
    if (!(other->desc_.format == desc_.format))
      return DeviceResult::failure("Chained sound buffers must have the same format.");
    BufferMixer::Command c = command(BufferMixer::Op::Chain, false);
    // The link is used when this buffer reaches its end without looping.
    c.other = other->slot_;
    if (!mixer_->send(c)) return notResponding();
    return {};
  }

 private:
  DeviceResult attach(std::shared_ptr<const std::uint8_t> bytes) {
    // Collecting first frees the sources already handed back before another is allocated.
    mixer_->collect();
    VoiceSource* s = nullptr;
    try {
      s = new VoiceSource(desc_.format, desc_.bytes, mixer_->outputRate(), std::move(bytes));
    } catch (const std::bad_alloc&) {
      return DeviceResult::failure("There is not enough memory for the sound buffer.");
    }
    BufferMixer::Command c = command(BufferMixer::Op::Attach, false);
    c.source = s;
    if (!mixer_->send(c)) {
      // The audio thread never saw this source, so it is freed here.
      delete s;
      return notResponding();
    }
    current_ = s;
    return {};
  }

  static DeviceResult notResponding() {
    return DeviceResult::failure("The sound device is not responding.");
  }

  // Commands that move the position or change the status start a new serial: until the audio
  // thread's report of that serial is audible, the values set here stand.
  BufferMixer::Command command(BufferMixer::Op op, bool newSerial) {
    mixer_->collect();
    // nextSerial_ is shared by all buffers of the mixer, so serials only grow and a slot's latest
    // one is above every serial published before it.
    if (newSerial) serial_ = mixer_->nextSerial_++;
    BufferMixer::Command c;
    c.op = op;
    c.slot = slot_;
    c.serial = serial_;
    return c;
  }

  std::int64_t heardFrame() const {
    const auto h = mixer_->heard(slot_, serial_);
    return h.known ? h.frame : uiFrame_;
  }

  DeviceResult sendGain() {
    BufferMixer::Command c = command(BufferMixer::Op::SetGain, false);
    const float level = amplitude(volume_);
    // Pan attenuates the other side: pan 600 keeps right at the level and scales left by about
    // 0.501; pan -600 does the same to right.
    c.gainLeft = level * (pan_ > 0 ? amplitude(-pan_) : 1.0f);
    c.gainRight = level * (pan_ < 0 ? amplitude(pan_) : 1.0f);
    if (!mixer_->send(c)) return notResponding();
    return {};
  }

  std::shared_ptr<BufferMixer> mixer_;
  const int slot_;
  const SoundBufferDesc desc_;
  const VoiceSource* current_;  // the latest data handed over; freed only after a newer one
  // The latest effect chain handed over (its list of effects never changes); null for none.
  // Like `current_`, freed only after a newer one or the release.
  const fx::EffectChain* effects_ = nullptr;
  std::uint64_t serial_;
  std::int64_t uiFrame_ = 0;
  int uiStatus_ = 0;
  std::int32_t volume_ = 0;
  std::int32_t pan_ = 0;
};

CreatedBuffer BufferMixer::createBuffer(const SoundBufferDesc& desc) {
  if (!validFormat(desc.format))
    return {nullptr, DeviceResult::failure("The sound device does not support this format.")};
  // At least one whole frame.
  if (desc.bytes < desc.format.blockAlign)
    return {nullptr, DeviceResult::failure("The sound buffer size is invalid.")};
  // Collecting first returns the slots of buffers already released.
  collect();
  if (freeSlots_.empty())
    return {nullptr, DeviceResult::failure("Too many sound buffers are in use.")};
  VoiceSource* s = nullptr;
  try {
    s = new VoiceSource(desc.format, desc.bytes, outputRate_, nullptr);
  } catch (const std::bad_alloc&) {
    return {nullptr, DeviceResult::failure("There is not enough memory for the sound buffer.")};
  }
  const int slot = freeSlots_.back();
  Command c;
  c.op = Op::Attach;
  c.slot = slot;
  c.serial = nextSerial_++;
  c.source = s;
  if (!send(c)) {
    delete s;
    return {nullptr, DeviceResult::failure("The sound device is not responding.")};
  }
  // The slot leaves the free list only once the Attach is sent, so a failed send leaves it free.
  freeSlots_.pop_back();
  return {std::make_unique<MixedSoundBuffer>(shared_from_this(), slot, desc, s, c.serial), {}};
}

}  // namespace kelvora::platform
