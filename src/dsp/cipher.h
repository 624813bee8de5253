#pragma once
// The waveform cipher: every sample scaled by the next value of the program's pseudo-random
// generator seeded with the user's number, negated on half of them, and folded by the sample
// before it. Decrypt with the same number runs the same sequence backwards through each step and
// restores the samples approximately (the scaling rounds). Neither takes an undo snapshot.

#include <cstdint>
#include <string>

#include "core/app_state.h"
#include "platform/random.h"
#include "platform/services.h"

namespace kelvora::dsp {

inline constexpr const char* kOnly16BitEncrypted = "Only 16 bit waveforms can be encrypted";
inline constexpr const char* kCipherTitle = "Enter cipher code";
inline constexpr const char* kEncryptPrompt =
    "Enter cipher (1 to 16000000). Do not lose this number! You will need it to decrypt the "
    "file.";
inline constexpr const char* kDecryptPrompt = "Enter cipher (1 to 16000000).";

enum class CipherResult {
  Done,
  Refused,    // Encrypt on a document that is not 16-bit; its message was shown
  Cancelled,  // the input box was left empty or cancelled: nothing changed
};

// The fold of a scrambled sample by the scrambled sample before it; its own inverse. A sample e
// >= 0 is mirrored to 32767 - e after a prev above 0, a sample e < 0 to -32767 - e after a prev
// in -2999..0. Written as one unsigned range test and masks, with no branch or select: the signs
// are random, so a branch would mispredict half the time, and encrypt's loop waits on each fold
// for the next, so only the subtraction, the test and the masking lie on its path.
inline int fold(int e, int prev) {
  const std::uint32_t negative = static_cast<std::uint32_t>(e >> 31);  // all bits set, or none
  const std::uint32_t lo = (negative & static_cast<std::uint32_t>(-2999)) | (~negative & 1u);
  const std::uint32_t span = (negative & 2999u) | (~negative & 0x7FFFFFFEu);
  const int mirror =
      static_cast<int>((negative & static_cast<std::uint32_t>(-32767)) | (~negative & 32767u));
  const int flips = -static_cast<int>(static_cast<std::uint32_t>(prev) - lo <= span);
  return e ^ (((mirror - e) ^ e) & flips);
}

// The buttons `Encrypt` and `Decrypt`: ask for the number, then run over the whole document in
// place, set `modified` and the caption. The caller redraws.
CipherResult encrypt(AppState& state, platform::Services& services, platform::Random& random);
CipherResult decrypt(AppState& state, platform::Services& services, platform::Random& random);

}  // namespace kelvora::dsp
