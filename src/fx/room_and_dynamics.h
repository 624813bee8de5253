#pragma once
// The reverb and the compressor, made for the effect chain.

#include <cstdint>
#include <memory>

#include "fx/effects.h"

namespace kelvora::fx {

std::unique_ptr<Effect> makeReverb(std::int32_t sampleRate);
std::unique_ptr<Effect> makeCompressor(std::int32_t sampleRate);

}  // namespace kelvora::fx
