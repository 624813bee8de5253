#pragma once
// The waveform cipher: every sample scaled by the next value of the program's pseudo-random
// generator seeded with the user's number, negated on half of them, and folded by the sample
// before it. Decrypt with the same number runs the same sequence backwards through each step and
// restores the samples approximately (the scaling rounds). Neither takes an undo snapshot.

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

// The fold of a scrambled sample by the scrambled sample before it; its own inverse. Written with
// masks rather than branches or selects: the signs it tests are random, so a branch would
// mispredict half the time, and encrypt's loop waits on each fold for the next.
inline int fold(int e, int prev) {
  const int up = -static_cast<int>((prev > 0) & (e >= 0));  // all bits set, or none
  const int down = -static_cast<int>((prev >= -2999) & (prev <= 0) & (e < 0));
  const int mirror = (up & 32767) | (down & -32767);
  return e ^ (((mirror - e) ^ e) & (up | down));
}

// The buttons `Encrypt` and `Decrypt`: ask for the number, then run over the whole document in
// place, set `modified` and the caption. The caller redraws.
CipherResult encrypt(AppState& state, platform::Services& services, platform::Random& random);
CipherResult decrypt(AppState& state, platform::Services& services, platform::Random& random);

}  // namespace kelvora::dsp
