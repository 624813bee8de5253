/*
 * Mixes sound buffers in software. The UI thread keeps each buffer's settings and sends commands
 * through a queue; the audio thread applies them at the start of each render(), resamples every
 * playing voice through a windowed-sinc table, runs it through its effect chain and adds it to the
 * block. Sources and effect chains are allocated on the UI side and owned by the audio thread once
 * sent. They come back through the returned queue for collect() to delete. After each block,
 * render() publishes every slot's frame, status and command serial into a history ring, and
 * heard() reads the block now reaching the speaker.
 */
#include "platform/mixer/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numbers>
#include <thread>

namespace kelvora::platform {

namespace {

// Voice positions are 32.32 fixed point: the high 32 bits are the frame index, the low 32 bits the
// fraction of a frame.
constexpr double kOne32 = 4294967296.0;  // 1.0 in 32.32 fixed point

// Power series of the modified Bessel function of order 0: each term is the previous one times
// (x/2k)², added until a term no longer changes the sum or 49 terms are in.
double besselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

// Amplitude of a level in hundredths of a decibel; the bottom of the range is silence.
float amplitude(std::int32_t hundredthsDb) {
  // hundredthsDb / 2000 is dB / 20, so -600 (-6 dB) gives 10^-0.3, about 0.50; kVolumeMin and
  // below give exactly 0.
  if (hundredthsDb <= kVolumeMin) return 0;
  return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

// Only plain PCM (tag 1), mono or stereo, 8 or 16 bits, with a matching block size: stereo 16-bit
// needs blockAlign 4.
bool validFormat(const PcmFormat& f) {
  return f.formatTag == 1 && (f.channels == 1 || f.channels == 2) &&
         (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
         f.blockAlign == f.channels * f.bitsPerSample / 8 && f.sampleRate >= 100 &&
         f.sampleRate <= 768000;
}

}  // namespace

// step is the source frames advanced per output frame in 32.32: 22050 to 44100 gives 0.5, that is
// 2^31. Equal rates skip the table and read frames directly.
Resampler::Resampler(std::int32_t sourceRate, std::int32_t outputRate)
    : step(static_cast<std::uint64_t>(std::llround(kOne32 * sourceRate / outputRate))),
      identity(sourceRate == outputRate) {
  if (identity) return;
  // Cut a little below the lower Nyquist frequency so neither images (up) nor aliases (down)
  // pass; 16 zero crossings each side and a Kaiser window keep the stop band below -90 dB.
  const double cutoff = std::min(1.0, static_cast<double>(outputRate) / sourceRate) * 0.96;
  // A lower cutoff needs a longer filter to span 16 zero crossings: 22050 to 44100 gives cutoff
  // 0.96, half 17, 34 taps; 44100 to 22050 gives 0.48, half 34, 68 taps.
  const int half = static_cast<int>(std::ceil(16 / cutoff));
  taps = 2 * half;
  constexpr double kBeta = 9.0;
  const double i0Beta = besselI0(kBeta);
  // There is one row per phase plus one more, so mix() can interpolate between row p and row p + 1
  // even at the last phase.
  table.resize(static_cast<std::size_t>(kPhases + 1) * taps);
  for (int p = 0; p <= kPhases; ++p) {
    float* row = &table[static_cast<std::size_t>(p) * taps];
    double sum = 0;
    for (int m = 0; m < taps; ++m) {
      // Tap m multiplies source frame index - half + 1 + m, so x is that frame's distance from the
      // wanted point index + p/kPhases, matching how mix() reads the row.
      const double x = (m - half + 1) - static_cast<double>(p) / kPhases;
      const double u = x / half;
      double h = 0;
      if (std::abs(u) < 1) {
        const double arg = std::numbers::pi * cutoff * x;
        const double sinc = x == 0 ? 1.0 : std::sin(arg) / arg;
        h = cutoff * sinc * besselI0(kBeta * std::sqrt(1 - u * u)) / i0Beta;
      }
      row[m] = static_cast<float>(h);
      sum += h;
    }
    // Unit gain at DC in every phase, so a steady level does not ripple with the phase.
    for (int m = 0; m < taps; ++m) row[m] = static_cast<float>(row[m] / sum);
  }
}

// frames drops a trailing partial frame: 1002 bytes of stereo 16-bit data is 250 frames.
VoiceSource::VoiceSource(const PcmFormat& f, std::int64_t byteCount, std::int32_t outputRate,
                         std::shared_ptr<const std::uint8_t> data)
    : bytes(std::move(data)),
      size(byteCount),
      frames(byteCount / f.blockAlign),
      format(f),
      resampler(f.sampleRate, outputRate) {}

// ---------------------------------------------------------------------------------------------
// The UI side of one buffer.

class MixerBuffer final : public SoundBuffer {
 public:
  // `source` is the data the audio thread already holds for the slot, and `serial` is the serial
  // of the command that attached it.
  MixerBuffer(std::shared_ptr<Mixer> mixer, int slot, const SoundBufferDesc& desc,
              VoiceSource* source, std::uint64_t serial)
      : mixer_(std::move(mixer)), slot_(slot), desc_(desc), current_(source), serial_(serial) {}

  // Collecting first empties the returned queue, leaving the audio thread room to hand back what
  // the release retires.
  ~MixerBuffer() override {
    mixer_->collect();
    Mixer::Command c;
    c.op = Mixer::Op::Release;
    c.slot = slot_;
    mixer_->send(c);  // a full queue leaves the slot taken; the device is not running then
  }

  const SoundBufferDesc& desc() const override { return desc_; }

  DeviceResult write(std::span<const std::int16_t> words) override {
    // At two bytes per word the array must cover desc_.bytes; only that many bytes are copied,
    // into a block shared with the audio thread.
    if (static_cast<std::int64_t>(words.size()) * 2 < desc_.bytes)
      return DeviceResult::failure("The sound data is shorter than the sound buffer.");
    std::shared_ptr<std::uint8_t[]> copy;
    try {
      copy = std::make_shared_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(desc_.bytes));
    } catch (const std::bad_alloc&) {
      return DeviceResult::failure("There is not enough memory for the sound buffer.");
    }
    std::memcpy(copy.get(), words.data(), static_cast<std::size_t>(desc_.bytes));
    // The aliasing constructor lets the byte pointer share ownership of the array, so the copy
    // lives as long as a source refers to it.
    return attach(std::shared_ptr<const std::uint8_t>(copy, copy.get()));
  }

  DeviceResult share(std::shared_ptr<const std::uint8_t> bytes, std::int64_t available) override {
    // A null pointer is allowed and attaches no data, which decode() plays as silence.
    if (bytes && available < desc_.bytes)
      return DeviceResult::failure("The sound data is shorter than the sound buffer.");
    return attach(std::move(bytes));
  }

  DeviceResult read(std::span<std::int16_t> words) const override {
    if (static_cast<std::int64_t>(words.size()) * 2 < desc_.bytes)
      return DeviceResult::failure("The word array is shorter than the sound buffer.");
    // With no data attached the caller gets zeros, matching what the buffer plays.
    if (current_->bytes)
      std::memcpy(words.data(), current_->bytes.get(), static_cast<std::size_t>(desc_.bytes));
    else
      std::memset(words.data(), 0, static_cast<std::size_t>(desc_.bytes));
    return {};
  }

  DeviceResult play(PlayMode mode) override {
    // This is read before command() starts a new serial. From then on heard() reports nothing
    // until the new serial is audible, and the frame read here fills that gap.
    const std::int64_t frame = heardFrame();
    Mixer::Command c = command(Mixer::Op::Play, true);
    c.looping = mode == PlayMode::Looping;
    if (!mixer_->send(c)) return notResponding();
    uiFrame_ = frame;
    uiStatus_ = kStatusPlaying | (c.looping ? kStatusLooping : 0);
    return {};
  }

  DeviceResult stop() override {
    const std::int64_t frame = heardFrame();
    if (!mixer_->send(command(Mixer::Op::Stop, true))) return notResponding();
    // Returns only when no render that began before the stop is still running, so no later block
    // mixes this voice as playing.
    mixer_->awaitRender();
    uiFrame_ = frame;
    uiStatus_ = 0;
    return {};
  }

  DeviceResult setPosition(std::int64_t bytes) override {
    const int status = this->status();
    Mixer::Command c = command(Mixer::Op::SetPosition, true);
    // Bytes round down to whole frames and are held to 0..frames: 1001 bytes with blockAlign 4 is
    // frame 250.
    c.frame = std::clamp<std::int64_t>(bytes / desc_.format.blockAlign, 0, current_->frames);
    if (!mixer_->send(c)) return notResponding();
    uiFrame_ = c.frame;
    // Moving neither starts nor stops the buffer; the status from before the move stands until the
    // audio thread reports.
    uiStatus_ = status;
    return {};
  }

  std::int64_t position() const override { return heardFrame() * desc_.format.blockAlign; }

  int status() const override {
    const auto h = mixer_->heard(slot_, serial_);
    // Returns the published status once the buffer's latest serial is audible, and the status set
    // on this side before that.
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
    // An empty list sends a null chain, which removes the effects. A list that cannot be built
    // fails before anything is sent.
    if (!effectIds.empty()) {
      std::string error;
      try {
        chain = fx::EffectChain::make(effectIds, mixer_->outputRate(), error);
      } catch (const std::bad_alloc&) {
        error = "There is not enough memory for the sound effects.";
      }
      if (!chain) return DeviceResult::failure(error);
    }
    Mixer::Command c = command(Mixer::Op::SetEffects, false);
    c.effects = chain.get();
    if (!mixer_->send(c)) return notResponding();
    effects_ = chain.release();  // the audio thread owns it now and hands it back to be freed
    return {};
  }

  DeviceResult setEffectParams(std::size_t position, const fx::EffectParams& params) override {
    // effects_ is only read here, to check the position and parameters; the change itself happens
    // on the audio thread when it applies the command.
    if (!effects_) return DeviceResult::failure("The sound buffer has no sound effects.");
    const std::string error = fx::checkParams(*effects_, position, params);
    if (!error.empty()) return DeviceResult::failure(error);
    Mixer::Command c = command(Mixer::Op::SetEffectParams, false);
    c.position = position;
    c.params = params;
    if (!mixer_->send(c)) return notResponding();
    return {};
  }

  DeviceResult chain(SoundBuffer& next) override {
    // Only another buffer of this same mixer, with an identical format, can follow this one.
    auto* other = dynamic_cast<MixerBuffer*>(&next);
    if (!other || other->mixer_ != mixer_ || other == this)
      return DeviceResult::failure("The sound buffers cannot be chained.");
    if (!(other->desc_.format == desc_.format))
      return DeviceResult::failure("Chained sound buffers must have the same format.");
    Mixer::Command c = command(Mixer::Op::Chain, false);
    c.other = other->slot_;
    if (!mixer_->send(c)) return notResponding();
    return {};
  }

 private:
  DeviceResult attach(std::shared_ptr<const std::uint8_t> bytes) {
    // Collecting before the allocation frees the memory of earlier replaced sources first.
    mixer_->collect();
    VoiceSource* s = nullptr;
    try {
      s = new VoiceSource(desc_.format, desc_.bytes, mixer_->outputRate(), std::move(bytes));
    } catch (const std::bad_alloc&) {
      return DeviceResult::failure("There is not enough memory for the sound buffer.");
    }
    Mixer::Command c = command(Mixer::Op::Attach, false);
    c.source = s;
    if (!mixer_->send(c)) {
      // The audio thread never received `s`, so it is still owned here.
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
  Mixer::Command command(Mixer::Op op, bool newSerial) {
    // Every command collects first, so returned objects and freed slots do not pile up while the
    // UI keeps sending.
    mixer_->collect();
    if (newSerial) serial_ = mixer_->nextSerial_++;
    Mixer::Command c;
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
    Mixer::Command c = command(Mixer::Op::SetGain, false);
    const float level = amplitude(volume_);
    // A positive pan lowers the left side by pan hundredths of a dB, a negative one the right: pan
    // 1000 scales left by 10^-0.5 (about 0.32) while right keeps the volume level.
    c.gainLeft = level * (pan_ > 0 ? amplitude(-pan_) : 1.0f);
    c.gainRight = level * (pan_ < 0 ? amplitude(pan_) : 1.0f);
    if (!mixer_->send(c)) return notResponding();
    return {};
  }

  std::shared_ptr<Mixer> mixer_;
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

// ---------------------------------------------------------------------------------------------

Mixer::Mixer(std::int32_t outputRate)
    : outputRate_(outputRate), published_(std::make_unique<std::array<Published, kVoices>>()) {
  // Slots are pushed from the top down, so back(), the next slot handed out, is the lowest free
  // one, starting at 0.
  for (int s = kVoices - 1; s >= 0; --s) freeSlots_.push_back(s);
}

Mixer::~Mixer() {
  // The audio thread has stopped for good: everything it held is freed here.
  while (auto c = commands_.pop()) {
    delete c->source;
    delete c->effects;
  }
  while (auto r = returned_.pop()) {
    delete r->source;
    delete r->effects;
  }
  // Objects parked while the returned queue was full are deleted as well.
  for (int i = 0; i < toReturnCount_; ++i) delete toReturn_[i];
  for (int i = 0; i < effectsToReturnCount_; ++i) delete effectsToReturn_[i];
  for (auto& v : voices_) {
    delete v.source;
    delete v.effects;
    delete v.fadingEffects;
  }
}

CreatedBuffer Mixer::createBuffer(const SoundBufferDesc& desc) {
  if (!validFormat(desc.format))
    return {nullptr, DeviceResult::failure("The sound device does not support this format.")};
  // The buffer must hold at least one whole frame.
  if (desc.bytes < desc.format.blockAlign)
    return {nullptr, DeviceResult::failure("The sound buffer size is invalid.")};
  collect();
  if (freeSlots_.empty())
    return {nullptr, DeviceResult::failure("Too many sound buffers are in use.")};
  // The new buffer has no data yet, so it plays silence until write() or share() attaches some.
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
  // The slot leaves the free list only once the Attach is queued for the audio thread.
  freeSlots_.pop_back();
  // Each buffer holds a shared_ptr to the mixer, so the mixer lives as long as any of its buffers.
  return {std::make_unique<MixerBuffer>(shared_from_this(), slot, desc, s, c.serial), {}};
}

bool Mixer::send(const Command& c) {
  // Returns false when the command queue is full; callers then report the device as not
  // responding.
  return commands_.push(c);
}

void Mixer::awaitRender() const {
  // Pairs with the fence at the start of render(): either that render sees the commands sent
  // before this call, or this call sees the render running and waits for its end.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  const std::uint64_t now = renders_.load(std::memory_order_relaxed);
  // renders_ is odd while a render runs, since it goes up at both its start and its end. At 7 a
  // render is in progress, and the wait lasts until it changes.
  if (now % 2 == 0) return;
  while (renders_.load(std::memory_order_acquire) == now) std::this_thread::yield();
}

std::int64_t Mixer::renderedFrames() const {
  const std::int64_t count = blocks_.load(std::memory_order_acquire);
  // The end of the newest block is the total of frames rendered so far.
  return count == 0 ? 0 : blockEnd_[(count - 1) % kHistory].load(std::memory_order_relaxed);
}

void Mixer::collect() {
  while (auto r = returned_.pop()) {
    delete r->source;
    delete r->effects;
    // Only Release entries carry a freed slot, which goes back on the free list here.
    if (r->freedSlot >= 0) freeSlots_.push_back(r->freedSlot);
  }
}

Mixer::Heard Mixer::heard(int slot, std::uint64_t serial) const {
  const std::int64_t count = blocks_.load(std::memory_order_acquire);
  if (count == 0) return {};
  const std::int64_t last = count - 1;
  // target is the frame now reaching the speaker: a last block ending at 5120 with a latency of
  // 800 gives 4320. The newest block ending at or before it is reported.
  const std::int64_t target = blockEnd_[last % kHistory].load(std::memory_order_relaxed) -
                              latency_.load(std::memory_order_relaxed);
  const auto& pub = (*published_)[slot];
  for (std::int64_t j = last; j >= std::max<std::int64_t>(0, count - kHistory / 2); --j) {
    const auto i = static_cast<std::size_t>(j % kHistory);
    if (blockEnd_[i].load(std::memory_order_relaxed) > target) continue;
    const std::uint64_t state = pub.state[i].load(std::memory_order_relaxed);
    // state packs the serial above 8 low status bits. An older serial means the buffer's last
    // command is not yet heard, so the caller's own values stand.
    if ((state >> 8) < serial) return {};
    return {true, pub.frame[i].load(std::memory_order_relaxed), static_cast<int>(state & 0xff)};
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Audio thread.

void Mixer::retireFromAudio(VoiceSource* s) {
  // If the returned queue is full, the pointer is parked in toReturn_, and render() pushes it
  // again at its next start.
  if (!s) return;
  Returned r;
  r.source = s;
  if (!returned_.push(r) && toReturnCount_ < static_cast<int>(toReturn_.size()))
    toReturn_[toReturnCount_++] = s;
}

void Mixer::retireFromAudio(fx::EffectChain* e) {
  if (!e) return;
  Returned r;
  r.effects = e;
  if (!returned_.push(r) && effectsToReturnCount_ < static_cast<int>(effectsToReturn_.size()))
    effectsToReturn_[effectsToReturnCount_++] = e;
}

// Runs on the audio thread at the start of render(), in the order the UI sent the commands.
void Mixer::apply(const Command& c) {
  Voice& v = voices_[c.slot];
  switch (c.op) {
    case Op::Attach:
      retireFromAudio(v.source);
      v.source = c.source;
      // A shorter new source pulls the position back to its end.
      v.pos = std::min(v.pos, static_cast<std::uint64_t>(v.source->frames) << 32);
      v.serial = c.serial;
      break;
    case Op::Play:
      // Clearing prev drops the link to the buffer that chained into this one, so frames before
      // the start are silent again.
      v.prev = -1;
      v.playing = v.source != nullptr;
      v.looping = c.looping;
      v.serial = c.serial;
      break;
    case Op::Stop:
      v.playing = false;
      v.serial = c.serial;
      break;
    case Op::SetPosition:
      v.prev = -1;
      v.pos = static_cast<std::uint64_t>(c.frame) << 32;
      v.serial = c.serial;
      break;
    case Op::SetGain:
      v.gainLeft = c.gainLeft;
      v.gainRight = c.gainRight;
      break;
    case Op::Chain:
      v.chain = c.other;
      break;
    case Op::SetEffects:
      // While it sounds, the old chain's sound gives way to the new one's over a few
      // milliseconds instead of jumping.
      // A fade still mostly on its old chain keeps fading from that one (an empty list and the
      // new chain usually come one after the other).
      if (v.fadeLeft > kEffectFadeFrames / 2) {
        // A fade less than half done keeps fading from fadingEffects and drops the barely heard
        // current chain. Otherwise the current chain becomes the one fading out.
        retireFromAudio(v.effects);
      } else {
        retireFromAudio(v.fadingEffects);
        v.fadingEffects = v.effects;
      }
      // A stopped voice, or a change with nothing to fade from or to, switches at once.
      if (v.playing && (v.fadingEffects || c.effects)) {
        v.fadeLeft = kEffectFadeFrames;
      } else {
        retireFromAudio(v.fadingEffects);
        v.fadingEffects = nullptr;
        v.fadeLeft = 0;
      }
      v.effects = c.effects;
      break;
    case Op::SetEffectParams:
      // A position past the end of the chain is ignored.
      if (v.effects && c.position < v.effects->size()) v.effects->setParams(c.position, c.params);
      break;
    case Op::Release: {
      retireFromAudio(v.source);
      retireFromAudio(v.effects);
      retireFromAudio(v.fadingEffects);
      v = Voice{};
      // Links from other voices to this slot are cut before the slot can be handed out again.
      for (auto& other : voices_) {
        if (other.chain == c.slot) other.chain = -1;
        if (other.prev == c.slot) other.prev = -1;
      }
      Returned freed;
      freed.freedSlot = c.slot;
      if (!returned_.push(freed)) {
        // The UI has not collected for a long time; the slot stays taken rather than be lost
        // half-way. It is not touched again.
      }
      break;
    }
  }
}

namespace {

inline void decode(const VoiceSource& s, std::int64_t frame, float& left, float& right) {
  if (!s.bytes) {
    left = right = 0;
    return;
  }
  const std::uint8_t* p = s.bytes.get() + frame * s.format.blockAlign;
  if (s.format.bitsPerSample == 16) {
    // 16-bit samples are little-endian signed, scaled so -32768 is -1. 8-bit samples are unsigned
    // around 128. Mono repeats the left sample on the right.
    left = static_cast<std::int16_t>(p[0] | (p[1] << 8)) * (1.0f / 32768);
    right = s.format.channels == 2 ? static_cast<std::int16_t>(p[2] | (p[3] << 8)) * (1.0f / 32768)
                                   : left;
  } else {
    left = (p[0] - 128) * (1.0f / 128);
    right = s.format.channels == 2 ? (p[1] - 128) * (1.0f / 128) : left;
  }
}

}  // namespace

// The frame at `index` of a voice's signal: past its end the signal continues with the start of
// the loop or with the chained buffer, before its start with the buffer that chained into it.
bool Mixer::frameAt(const Voice& v, std::int64_t index, float& left, float& right) const {
  const VoiceSource& s = *v.source;
  if (index >= 0 && index < s.frames) {
    decode(s, index, left, right);
    return true;
  }
  if (v.looping) {
    // The double modulo wraps negative indices too: -3 in a 100-frame loop is frame 97.
    decode(s, ((index % s.frames) + s.frames) % s.frames, left, right);
    return true;
  }
  if (index >= s.frames && v.chain >= 0) {
    const Voice& n = voices_[v.chain];
    if (n.source && !n.playing && n.source->format == s.format) {
      // The chained buffer continues from its own position, as many frames on as index lies past
      // this buffer's end.
      const std::int64_t j = static_cast<std::int64_t>(n.pos >> 32) + (index - s.frames);
      if (j < n.source->frames) {
        decode(*n.source, j, left, right);
        return true;
      }
    }
  }
  // Before the start, frames come from the end of the buffer that chained into this one, while it
  // is still attached with the same format.
  if (index < 0 && v.prev >= 0) {
    const VoiceSource* p = voices_[v.prev].source;
    if (p && p->format == s.format && p->frames + index >= 0) {
      decode(*p, p->frames + index, left, right);
      return true;
    }
  }
  // Anything else is silence, reported as false.
  left = right = 0;
  return false;
}

void Mixer::mix(int slot, float* out, std::int64_t frames) {
  Voice& v = voices_[slot];
  // Marking the voice mixed for this block makes render() skip it and keeps a chain from starting
  // it again.
  v.mixedAhead = true;
  const VoiceSource& s = *v.source;
  const std::uint64_t end = static_cast<std::uint64_t>(s.frames) << 32;
  const Resampler& rs = s.resampler;
  for (std::int64_t i = 0; i < frames; ++i) {
    if (v.pos >= end) {
      if (v.looping && end > 0) {
        // A loop keeps the fraction past its end: 100.25 frames in a 100-frame loop continues at
        // 0.25.
        v.pos %= end;
      } else {
        // The overshoot in 32.32 carries into the chained buffer, so the steps stay even across
        // the join.
        const std::uint64_t excess = v.pos - end;
        v.pos = end;
        v.playing = false;
        if (v.chain < 0) return;
        Voice& n = voices_[v.chain];
        // The chain is taken only into a stopped, same-format buffer not yet mixed in this block.
        // That buffer plays once, not looping, and mixes the rest of the block.
        if (!n.source || n.playing || n.mixedAhead || !(n.source->format == s.format)) return;
        n.pos = std::min(n.pos + excess, static_cast<std::uint64_t>(n.source->frames) << 32);
        n.playing = true;
        n.looping = false;
        n.prev = slot;
        mix(v.chain, out + 2 * i, frames - i);
        return;
      }
    }
    const auto index = static_cast<std::int64_t>(v.pos >> 32);
    float left = 0, right = 0;
    if (rs.identity) {
      frameAt(v, index, left, right);
    } else {
      // The top 8 bits of the fraction choose the filter row, and the next 16 bits give t, from 0
      // to 1, to interpolate toward the following row.
      const auto frac = static_cast<std::uint32_t>(v.pos);
      const std::uint32_t phase = frac >> 24;
      const float t = static_cast<float>((frac >> 8) & 0xffff) * (1.0f / 65536);
      const float* c0 = &rs.table[static_cast<std::size_t>(phase) * rs.taps];
      const float* c1 = c0 + rs.taps;
      // The taps centre on the position: with 34 taps they read frames index - 16 to index + 17.
      const std::int64_t first = index - rs.taps / 2 + 1;
      for (int m = 0; m < rs.taps; ++m) {
        const std::int64_t j = first + m;
        float a, b;
        if (j >= 0 && j < s.frames) {
          decode(s, j, a, b);
        } else {
          // Taps outside this buffer read through frameAt(), which follows the loop, the chain or
          // the previous buffer.
          frameAt(v, j, a, b);
        }
        const float c = c0[m] + t * (c1[m] - c0[m]);
        left += c * a;
        right += c * b;
      }
    }
    out[2 * i] += left * v.gainLeft;
    out[2 * i + 1] += right * v.gainRight;
    v.pos += rs.step;
  }
}

// The voice's sound goes through its effect chain before it joins the mix. A buffer it chains
// into within the block goes through the same chain.
void Mixer::mixThroughEffects(int slot, float* out, std::int64_t frames) {
  Voice& owner = voices_[slot];
  // current follows the voice the sound has passed to, while owner's effect chain and fade stay in
  // use for all of it.
  int current = slot;
  for (std::int64_t done = 0; done < frames;) {
    const std::int64_t n = std::min(kEffectFrames, frames - done);
    std::fill(effectScratch_.begin(), effectScratch_.begin() + 2 * n, 0.0f);
    const Voice& v = voices_[current];
    // When the last piece ran into the chained buffer, that buffer is now playing with this voice
    // as prev and continues the sound.
    if (!v.playing && v.chain >= 0 && voices_[v.chain].playing && voices_[v.chain].prev == current)
      current = v.chain;
    // Once nothing plays, the rest of the block gets nothing from this voice.
    if (!voices_[current].playing) break;
    mix(current, effectScratch_.data(), n);
    if (owner.fadeLeft > 0) {
      // The old chain works on a copy of the dry sound. With no old chain the copy stays dry, so
      // new effects fade in from the unprocessed sound.
      std::copy(effectScratch_.begin(), effectScratch_.begin() + 2 * n, fadeScratch_.begin());
      if (owner.fadingEffects) owner.fadingEffects->process(fadeScratch_.data(), n);
    }
    if (owner.effects) owner.effects->process(effectScratch_.data(), n);
    for (std::int64_t i = 0; i < n && owner.fadeLeft > 0; ++i, --owner.fadeLeft) {
      // The old chain's weight falls linearly: half way through the fade both chains count
      // equally.
      const float old = static_cast<float>(owner.fadeLeft) / kEffectFadeFrames;
      for (const std::int64_t j : {2 * i, 2 * i + 1}) {
        const auto k = static_cast<std::size_t>(j);
        effectScratch_[k] = old * fadeScratch_[k] + (1 - old) * effectScratch_[k];
      }
      // On the fade's last frame the old chain is no longer needed and is handed back.
      if (owner.fadeLeft == 1) {
        retireFromAudio(owner.fadingEffects);
        owner.fadingEffects = nullptr;
      }
    }
    float* o = out + 2 * done;
    for (std::int64_t i = 0; i < 2 * n; ++i) o[i] += effectScratch_[static_cast<std::size_t>(i)];
    done += n;
  }
}

void Mixer::render(float* out, std::int64_t frames, std::int64_t latencyFrames) {
  // This first increment makes renders_ odd for awaitRender(); the fence pairs with the one there.
  renders_.fetch_add(1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  // Objects parked while the returned queue was full are retried first; any still refused wait for
  // the next block.
  while (toReturnCount_ > 0) {
    Returned r;
    r.source = toReturn_[toReturnCount_ - 1];
    if (!returned_.push(r)) break;
    --toReturnCount_;
  }
  while (effectsToReturnCount_ > 0) {
    Returned r;
    r.effects = effectsToReturn_[effectsToReturnCount_ - 1];
    if (!returned_.push(r)) break;
    --effectsToReturnCount_;
  }
  while (auto c = commands_.pop()) apply(*c);

  std::fill(out, out + 2 * frames, 0.0f);
  // mixedAhead is reset before mixing, so a voice started through a chain during this block is not
  // mixed twice.
  for (auto& v : voices_) v.mixedAhead = false;
  for (int slot = 0; slot < kVoices; ++slot) {
    Voice& v = voices_[slot];
    if (v.playing && !v.mixedAhead && v.source) {
      // Voices with effects, or with a fade still running, go through mixThroughEffects(); the
      // others are added directly.
      if ((v.effects && v.effects->size() > 0) || v.fadeLeft > 0)
        mixThroughEffects(slot, out, frames);
      else
        mix(slot, out, frames);
    }
  }

  const std::int64_t block = blocks_.load(std::memory_order_relaxed);
  const auto i = static_cast<std::size_t>(block % kHistory);
  const std::int64_t previousEnd =
      block == 0 ? 0 : blockEnd_[(block - 1) % kHistory].load(std::memory_order_relaxed);
  // blockEnd_ keeps the running total at each block's end: blocks of 512 frames give 512, 1024,
  // 1536.
  blockEnd_[i].store(previousEnd + frames, std::memory_order_relaxed);
  for (int slot = 0; slot < kVoices; ++slot) {
    const Voice& v = voices_[slot];
    auto& pub = (*published_)[slot];
    // A published frame never exceeds the source's length.
    const std::int64_t frame =
        v.source ? std::min<std::int64_t>(static_cast<std::int64_t>(v.pos >> 32), v.source->frames)
                 : 0;
    const int status = v.playing ? (kStatusPlaying | (v.looping ? kStatusLooping : 0)) : 0;
    pub.frame[i].store(frame, std::memory_order_relaxed);
    pub.state[i].store(v.serial << 8 | static_cast<std::uint64_t>(status),
                       std::memory_order_relaxed);
  }
  latency_.store(latencyFrames, std::memory_order_relaxed);
  // The release store makes the history written above visible to heard(), which loads blocks_ with
  // acquire.
  blocks_.store(block + 1, std::memory_order_release);
  // renders_ turns even again, ending any wait in awaitRender().
  renders_.fetch_add(1, std::memory_order_release);
}

}  // namespace kelvora::platform
