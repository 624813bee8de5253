#pragma once
// Byte functions of the sample store. An 8-bit document packs two unsigned samples (128 = silence)
// into each 16-bit word: the low byte is the earlier (or left) sample, the high byte the later
// (or right) one. These functions move between the signed word and its two bytes.

#include <cstdint>

namespace kelvora {

// A word's bytes, as left behind by IntegerToUnsigned.
struct ByteSplit {
  int highByte = 0;
  int lowByte = 0;
};

// The word as an unsigned value 0..65535 (w + 65536 for negative words); its bytes go to `split`.
std::int32_t IntegerToUnsigned(std::int16_t word, ByteSplit& split);
// 0..65535 back to a signed word (values above 32767 wrap negative); any other value gives 32767.
std::int16_t UnsignedToInteger(std::int32_t value);

// join(h, l): the word holding high byte h and low byte l.
inline std::int16_t joinBytes(int highByte, int lowByte) {
  return UnsignedToInteger(highByte * 256 + lowByte);
}

// The bytes IntegerToUnsigned leaves for a word, without the split.
inline int highByteOf(std::int16_t word) {
  return static_cast<std::uint16_t>(word) >> 8;
}
inline int lowByteOf(std::int16_t word) {
  return static_cast<std::uint16_t>(word) & 0xFF;
}

// The 8-bit sample of a 16-bit sample: trunc(x / 256) + 128.
int byteOfSample(std::int16_t sample);
// The 16-bit sample of an 8-bit sample: (b - 128) * 256, with -128 taken as -127.
std::int16_t sampleOfByte(int byte);
// Mixing two 8-bit samples: (a - 128) + (b - 128) + 128, clipped to 0..255.
int mixBytes(int a, int b);

}  // namespace kelvora
