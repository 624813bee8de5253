#pragma once
// Linear interpolation, the resampler of the rate conversion and the time stretch. A stereo
// document's words are taken in pairs (left and right), a mono document's one by one, and read at
// frame positions 0, step, 2 step, ...; each output sample lies between the two input samples of
// its channel around its position.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/paced_yield.h"

namespace kelvora::dsp {

// Reads words 0..lastWord of `in` and writes pairs into `out` from word 0 until the position
// reaches the end of the input (the loop runs while lastWord - 4 step - 4 > the word index of
// the previous pair) or `out` is full. The position is held in double, the step and the
// fraction in float. Returns the number of words written (even). Calls `pace` between blocks.
std::int64_t interpolatePairs(std::span<const std::int16_t> in, std::int64_t lastWord, float step,
                              std::span<std::int16_t> out, platform::PacedYield& pace);

// The pairs interpolatePairs would write into an empty `out` of `outWords` words, written over the
// input in `words` itself (which must hold them): the same positions, the same stop. The words
// past those written are left as they were. Nothing, with nothing touched, for an output of
// 2^29 pairs or more or an input of 2^31 words or more.
std::optional<std::int64_t> interpolatePairsInPlace(std::span<std::int16_t> words,
                                                    std::int64_t lastWord, float step,
                                                    std::int64_t outWords,
                                                    platform::PacedYield& pace);

// The same along the one channel of a mono document: reads words 0..lastWord of `in` at positions
// 0, step, 2 step, ... while lastWord - 2 step - 2 > the previous position's word and the next
// word is in the input, until `out` is full. Returns the number of words written.
std::int64_t interpolateMono(std::span<const std::int16_t> in, std::int64_t lastWord, float step,
                             std::span<std::int16_t> out, platform::PacedYield& pace);

}  // namespace kelvora::dsp
