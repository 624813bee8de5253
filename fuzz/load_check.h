#pragma once
// The load path both fuzzers drive. The bytes are parsed by the reader in memory, opened as a file
// by the Open command, saved and opened again; every step is checked against the one before it
// and a disagreement stops the fuzzer with a trap.

#include <cstddef>
#include <cstdint>

namespace kelvora::fuzz {

enum class Kind { Wav, Aif };

void checkLoadPath(Kind kind, const std::uint8_t* data, std::size_t size);

}  // namespace kelvora::fuzz
