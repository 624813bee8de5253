#pragma once
// The seven sound effects and the chain that runs them in list order over a stereo stream.
//
// Threads: an effect and a chain are made (and their memory allocated) on the user-interface
// thread; from then on setParams() and process() run on whichever thread plays the sound, the
// audio thread of a device or the batch tool's own loop. Neither allocates, locks or does I/O.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fx/effect_params.h"

namespace kelvora::fx {

class Effect {
 public:
  virtual ~Effect() = default;
  // `p` holds this effect's record and has passed validate().
  virtual void setParams(const EffectParams& p) = 0;
  // Interleaved stereo, processed in place.
  virtual void process(float* frames, std::int64_t count) = 0;
};

// The effect at `index` of kEffectIds with its start record, for a stream at `sampleRate`.
std::unique_ptr<Effect> makeEffect(int index, std::int32_t sampleRate);

class EffectChain {
 public:
  // Null with `error` set when an identifier names no effect.
  static std::unique_ptr<EffectChain> make(std::span<const std::string> ids,
                                           std::int32_t sampleRate, std::string& error);

  std::size_t size() const { return effects_.size(); }
  // The kEffectIds index of the effect at `position`.
  int kind(std::size_t position) const { return kinds_[position]; }
  // The record must match kind(position) and have passed validate().
  void setParams(std::size_t position, const EffectParams& p) { effects_[position]->setParams(p); }
  void process(float* frames, std::int64_t count);

 private:
  std::vector<std::unique_ptr<Effect>> effects_;
  std::vector<int> kinds_;
};

// Checks that `p` suits the effect at `position` of `chain` and lies within its ranges; empty
// when it does, else the reason.
std::string checkParams(const EffectChain& chain, std::size_t position, const EffectParams& p);

}  // namespace kelvora::fx
