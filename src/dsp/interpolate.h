#pragma once
// Pairwise linear interpolation, the resampler of the rate conversion and the time stretch.
// Words are taken in pairs (left and right; a mono document's even and odd samples alike) and
// read at frame positions 0, step, 2 step, ...; each output word lies between the two input
// words around its position.

#include <cstdint>
#include <span>

#include "platform/paced_yield.h"

namespace kelvora::dsp {

// Reads words 0..lastWord of `in` and writes pairs into `out` from word 0 until the position
// reaches the end of the input (the loop runs while lastWord - 4 step - 4 > the word index of
// the previous pair) or `out` is full. The position is held in double, the step and the
// fraction in float. Returns the number of words written (even). Calls `pace` between blocks.
std::int64_t interpolatePairs(std::span<const std::int16_t> in, std::int64_t lastWord, float step,
                              std::span<std::int16_t> out, platform::PacedYield& pace);

}  // namespace kelvora::dsp
