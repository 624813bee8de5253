/*
 * Mixes the sound buffers of up to kVoices slots into one stereo float stream, with the
 * user-interface thread and the audio thread meeting only through two queues and a set of
 * published atomics. The UI side sends Commands, and render() applies every pending one at the
 * start of a block, mixes each playing voice (through its effect chain and into chained buffers),
 * then publishes each slot's position and status into a ring of kHistory blocks. Sources and
 * chains the audio thread lets go of travel back on the return queue, and collect() frees them on
 * the UI thread. heard() reads the ring back at the block the listener hears now.
 */
#include "platform/sound/buffer_mixer.h"

#include <algorithm>
#include <thread>

namespace kelvora::platform {

// frames rounds down: 1002 bytes at a blockAlign of 4 give 250 frames, and the two extra bytes are
// never read.
VoiceSource::VoiceSource(const PcmFormat& f, std::int64_t byteCount, std::int32_t outputRate,
                         std::shared_ptr<const std::uint8_t> data)
    : bytes(std::move(data)),
      size(byteCount),
      frames(byteCount / f.blockAlign),
      format(f),
      resampler(f.sampleRate, outputRate) {}

BufferMixer::BufferMixer(std::int32_t outputRate)
    : outputRate_(outputRate), published_(std::make_unique<std::array<Published, kVoices>>()) {
  // Pushed from the highest slot down, so back() hands out slot 0 first, then 1, and so on.
  for (int s = kVoices - 1; s >= 0; --s) freeSlots_.push_back(s);
}

BufferMixer::~BufferMixer() {
  // The audio thread has stopped for good: everything it held is freed here.
  while (auto c = commands_.pop()) {
    delete c->source;
    delete c->effects;
  }
  while (auto r = returned_.pop()) {
    delete r->source;
    delete r->effects;
  }
  for (int i = 0; i < toReturnCount_; ++i) delete toReturn_[i];
  for (int i = 0; i < effectsToReturnCount_; ++i) delete effectsToReturn_[i];
  // A voice may still own a source, a current chain and a chain fading out, all three freed here.
  for (auto& v : voices_) {
    delete v.source;
    delete v.effects;
    delete v.fadingEffects;
  }
}

bool BufferMixer::send(const Command& c) {
  return commands_.push(c);
}

void BufferMixer::awaitRender() const {
  // Both this and the start of render() change the counter (this by nothing), so one of the two
  // comes first in its order of changes: either that render sees the commands sent before this
  // call, or this call sees the render running and waits for its end. (Read-modify-writes rather
  // than fences, which ThreadSanitizer cannot follow.)
  const std::uint64_t now = renders_.fetch_add(0, std::memory_order_acq_rel);
  // An even count means no render is running, so the next one applies whatever was sent before
  // this call; an odd count means one is running, and the loop waits until the counter moves on at
  // its end.
  if (now % 2 == 0) return;
  while (renders_.load(std::memory_order_acquire) == now) std::this_thread::yield();
}

std::int64_t BufferMixer::renderedFrames() const {
  const std::int64_t count = blocks_.load(std::memory_order_acquire);
  // The acquire load pairs with render()'s release store of blocks_, so the blockEnd_ entry
  // written before it is visible.
  return count == 0 ? 0 : blockEnd_[(count - 1) % kHistory].load(std::memory_order_relaxed);
}

void BufferMixer::collect() {
  // A released slot goes back on the free list only here, after the audio thread has cleared the
  // voice, so createBuffer never hands out a slot the audio thread still uses.
  while (auto r = returned_.pop()) {
    delete r->source;
    delete r->effects;
    if (r->freedSlot >= 0) freeSlots_.push_back(r->freedSlot);
  }
}

BufferMixer::Heard BufferMixer::heard(int slot, std::uint64_t serial) const {
  const std::int64_t count = blocks_.load(std::memory_order_acquire);
  if (count == 0) return {};
  const std::int64_t last = count - 1;
  // The output frame the listener hears now: with the latest block ending at output frame 48000
  // and a latency of 2048 frames, the target is 45952, and the search skips back over every block
  // that ends after it.
  const std::int64_t target = blockEnd_[last % kHistory].load(std::memory_order_relaxed) -
                              latency_.load(std::memory_order_relaxed);
  const auto& pub = (*published_)[slot];
  // Only the newer half of the ring is searched; if none of those blocks ends early enough,
  // nothing is known yet.
  for (std::int64_t j = last; j >= std::max<std::int64_t>(0, count - kHistory / 2); --j) {
    const auto i = static_cast<std::size_t>(j % kHistory);
    if (blockEnd_[i].load(std::memory_order_relaxed) > target) continue;
    const std::uint64_t state = pub.state[i].load(std::memory_order_relaxed);
    // A serial below the buffer's latest means that block was mixed before its latest position or
    // status command was applied, so the caller keeps its own values.
    if ((state >> 8) < serial) return {};
    return {true, pub.frame[i].load(std::memory_order_relaxed), static_cast<int>(state & 0xff)};
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Audio thread.

void BufferMixer::retireFromAudio(VoiceSource* s) {
  if (!s) return;
  Returned r;
  r.source = s;
  // With the return queue full the pointer waits in a fixed array that render() pushes back before
  // it applies commands, so nothing is freed on the audio thread.
  if (!returned_.push(r) && toReturnCount_ < static_cast<int>(toReturn_.size()))
    toReturn_[toReturnCount_++] = s;
}

void BufferMixer::retireFromAudio(fx::EffectChain* e) {
  if (!e) return;
  Returned r;
  r.effects = e;
  if (!returned_.push(r) && effectsToReturnCount_ < static_cast<int>(effectsToReturn_.size()))
    effectsToReturn_[effectsToReturnCount_++] = e;
}

void BufferMixer::apply(const Command& c) {
  Voice& v = voices_[c.slot];
  switch (c.op) {
    case Op::Attach:
      retireFromAudio(v.source);
      v.source = c.source;
      // The position is 32.32 fixed point with the frame in the top half; a shorter replacement
      // source pulls it back to its end, so frame 900 becomes 500 on a 500-frame source.
      v.pos = std::min(v.pos, static_cast<std::uint64_t>(v.source->frames) << 32);
      v.serial = c.serial;
      break;
    case Op::Play:
      // Clearing prev makes interpolation before the start read silence rather than the tail of a
      // buffer that chained in earlier.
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
        // Trace with chain A in place and an empty list then chain B arriving before a render: the
        // first moves A to fading with a full 256-frame fade; the second finds fadeLeft 256 above
        // 128, retires only the null, and the fade runs straight from A to B.
        retireFromAudio(v.effects);
      } else {
        retireFromAudio(v.fadingEffects);
        v.fadingEffects = v.effects;
      }
      // A stopped voice, or a change from no chain to no chain, has nothing to blend, so the old
      // chain is retired at once.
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
      // An out-of-range position is ignored here; the UI side checks it first against its own
      // pointer to the chain.
      if (v.effects && c.position < v.effects->size()) v.effects->setParams(c.position, c.params);
      break;
    case Op::Release: {
      retireFromAudio(v.source);
      retireFromAudio(v.effects);
      retireFromAudio(v.fadingEffects);
      v = Voice{};
      for (auto& other : voices_) {
        // Voices linked to or from the released slot drop the link, so they never read a slot that
        // may soon hold another buffer.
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

// 16-bit samples are signed little-endian, so bytes 0x00 0x80 give -32768 and -1.0; 8-bit samples
// are unsigned around 128, so 0 gives -1.0 and 255 gives 0.9921875. Mono copies left to right;
// callers keep `frame` inside [0, frames).
inline void decode(const VoiceSource& s, std::int64_t frame, float& left, float& right) {
  if (!s.bytes) {
    left = right = 0;
    return;
  }
  const std::uint8_t* p = s.bytes.get() + frame * s.format.blockAlign;
  if (s.format.bitsPerSample == 16) {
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
bool BufferMixer::frameAt(const Voice& v, std::int64_t index, float& left, float& right) const {
  const VoiceSource& s = *v.source;
  if (index >= 0 && index < s.frames) {
    decode(s, index, left, right);
    return true;
  }
  if (v.looping) {
    // Looping wraps both ways: index -3 on a 100-frame source reads frame 97, and index 103 reads
    // frame 3.
    decode(s, ((index % s.frames) + s.frames) % s.frames, left, right);
    return true;
  }
  if (index >= s.frames && v.chain >= 0) {
    const Voice& n = voices_[v.chain];
    if (n.source && !n.playing && n.source->format == s.format) {
      // The chained buffer is read from its own position on: 5 frames past this end with its
      // position at frame 20 read its frame 25. It must be stopped and of the same format, as
      // mix() requires for the hand-over.
      const std::int64_t j = static_cast<std::int64_t>(n.pos >> 32) + (index - s.frames);
      if (j < n.source->frames) {
        decode(*n.source, j, left, right);
        return true;
      }
    }
  }
  if (index < 0 && v.prev >= 0) {
    const VoiceSource* p = voices_[v.prev].source;
    // Before the start the frame is counted back from the end of the buffer that chained in: index
    // -2 reads its frame frames - 2.
    if (p && p->format == s.format && p->frames + index >= 0) {
      decode(*p, p->frames + index, left, right);
      return true;
    }
  }
  left = right = 0;
  return false;
}

void BufferMixer::mix(int slot, float* out, std::int64_t frames) {
  Voice& v = voices_[slot];
  v.mixedAhead = true;
  const VoiceSource& s = *v.source;
  const std::uint64_t end = static_cast<std::uint64_t>(s.frames) << 32;
  const Resampler& rs = s.resampler;
  for (std::int64_t i = 0; i < frames; ++i) {
    if (v.pos >= end) {
      if (v.looping && end > 0) {
        v.pos %= end;
      } else {
        // The overshoot past the end carries into the next buffer, so the hand-over keeps the
        // resampling phase: ending a quarter frame past the end starts the next buffer a quarter
        // frame past its position.
        const std::uint64_t excess = v.pos - end;
        v.pos = end;
        v.playing = false;
        if (v.chain < 0) return;
        Voice& n = voices_[v.chain];
        // The next buffer takes over only if it has a source, is stopped, has not been mixed in
        // this block and shares the format; otherwise this voice just stops.
        if (!n.source || n.playing || n.mixedAhead || !(n.source->format == s.format)) return;
        n.pos = std::min(n.pos + excess, static_cast<std::uint64_t>(n.source->frames) << 32);
        n.playing = true;
        n.looping = false;
        // prev lets the next buffer's interpolation read this one's tail before its own start; the
        // rest of the block, from output frame i, is mixed by recursion and may chain on again.
        n.prev = slot;
        mix(v.chain, out + 2 * i, frames - i);
        return;
      }
    }
    float left = 0, right = 0;
    // With the resampler marked identity each output frame is the source frame at the position's
    // integer part; otherwise interpolate reads the neighbours it needs through the lambda, which
    // goes to frameAt only outside the source.
    if (rs.identity) {
      frameAt(v, static_cast<std::int64_t>(v.pos >> 32), left, right);
    } else {
      const auto frame = [&](std::int64_t j, float& a, float& b) {
        if (j >= 0 && j < s.frames) {
          decode(s, j, a, b);
        } else {
          frameAt(v, j, a, b);
        }
      };
      rs.interpolate(v.pos, frame, left, right);
    }
    out[2 * i] += left * v.gainLeft;
    out[2 * i + 1] += right * v.gainRight;
    v.pos += rs.step;
  }
}

// The voice's sound goes through its effect chain before it joins the mix. A buffer it chains
// into within the block goes through the same chain.
void BufferMixer::mixThroughEffects(int slot, float* out, std::int64_t frames) {
  // The owner's chain and fade apply to the whole block, even after its sound has moved on to a
  // chained buffer.
  Voice& owner = voices_[slot];
  int current = slot;
  for (std::int64_t done = 0; done < frames;) {
    const std::int64_t n = std::min(kEffectFrames, frames - done);
    std::fill(effectScratch_.begin(), effectScratch_.begin() + 2 * n, 0.0f);
    const Voice& v = voices_[current];
    // A voice that stopped in an earlier piece by handing over is followed to the buffer it
    // chained into, which goes on through the owner's chain.
    if (!v.playing && v.chain >= 0 && voices_[v.chain].playing && voices_[v.chain].prev == current)
      current = v.chain;
    if (!voices_[current].playing) break;
    mix(current, effectScratch_.data(), n);
    if (owner.fadeLeft > 0) {
      // During a cross-fade the dry piece is copied before the new chain processes it, and the
      // copy goes through the old chain, or stays dry when there is none.
      std::copy(effectScratch_.begin(), effectScratch_.begin() + 2 * n, fadeScratch_.begin());
      if (owner.fadingEffects) owner.fadingEffects->process(fadeScratch_.data(), n);
    }
    if (owner.effects) owner.effects->process(effectScratch_.data(), n);
    for (std::int64_t i = 0; i < n && owner.fadeLeft > 0; ++i, --owner.fadeLeft) {
      // The old share falls linearly: all old at 256 frames left, half and half at 128, 1/256 on
      // the last frame.
      const float old = static_cast<float>(owner.fadeLeft) / kEffectFadeFrames;
      for (const std::int64_t j : {2 * i, 2 * i + 1}) {
        const auto k = static_cast<std::size_t>(j);
        effectScratch_[k] = old * fadeScratch_[k] + (1 - old) * effectScratch_[k];
      }
      // After the last frame of the fade the old chain is handed back to be freed.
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

void BufferMixer::render(float* out, std::int64_t frames, std::int64_t latencyFrames) {
  // The counter stays odd for the whole render, which awaitRender() relies on.
  renders_.fetch_add(1, std::memory_order_acq_rel);
  // Pointers the return queue had no room for go back first, newest first, stopping as soon as the
  // queue is full again.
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
  // mixedAhead is cleared for every voice before any is mixed; a chain that starts a voice during
  // this block sets it, so the loop below skips a voice already mixed through that chain.
  for (auto& v : voices_) v.mixedAhead = false;
  for (int slot = 0; slot < kVoices; ++slot) {
    Voice& v = voices_[slot];
    if (v.playing && !v.mixedAhead && v.source) {
      // Only voices with a non-empty chain or a fade in progress go through the 512-frame scratch
      // pieces.
      if ((v.effects && v.effects->size() > 0) || v.fadeLeft > 0)
        mixThroughEffects(slot, out, frames);
      else
        mix(slot, out, frames);
    }
  }

  // The block's entry in the ring: block 1030 writes entry 6; blockEnd_ keeps a running total of
  // output frames.
  const std::int64_t block = blocks_.load(std::memory_order_relaxed);
  const auto i = static_cast<std::size_t>(block % kHistory);
  const std::int64_t previousEnd =
      block == 0 ? 0 : blockEnd_[(block - 1) % kHistory].load(std::memory_order_relaxed);
  blockEnd_[i].store(previousEnd + frames, std::memory_order_relaxed);
  for (int slot = 0; slot < kVoices; ++slot) {
    const Voice& v = voices_[slot];
    auto& pub = (*published_)[slot];
    const std::int64_t frame =
        v.source ? std::min<std::int64_t>(static_cast<std::int64_t>(v.pos >> 32), v.source->frames)
                 : 0;
    // The state packs the serial above the 8 status bits, which heard() splits again.
    const int status = v.playing ? (kStatusPlaying | (v.looping ? kStatusLooping : 0)) : 0;
    pub.frame[i].store(frame, std::memory_order_relaxed);
    pub.state[i].store(v.serial << 8 | static_cast<std::uint64_t>(status),
                       std::memory_order_relaxed);
  }
  latency_.store(latencyFrames, std::memory_order_relaxed);
  tap_.publish(out, static_cast<std::size_t>(frames));
  // blocks_ is stored last with release, so a reader that acquire-loads it sees every entry of
  // this block; the second fetch_add makes the counter even again.
  blocks_.store(block + 1, std::memory_order_release);
  renders_.fetch_add(1, std::memory_order_release);
}

}  // namespace kelvora::platform
