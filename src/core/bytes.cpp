/*
 * Converts between signed 16-bit words, their two unsigned bytes, and 8-bit samples.
 */
#include "core/bytes.h"

#include <algorithm>

namespace kelvora {

std::int32_t IntegerToUnsigned(std::int16_t word, ByteSplit& split) {
  // For example, word -1 gives 65535, with high byte 255 and low byte 255.
  const std::int32_t u = word < 0 ? word + 65536 : word;
  split.highByte = u / 256;
  split.lowByte = u - 256 * split.highByte;
  return u;
}

std::int16_t UnsignedToInteger(std::int32_t value) {
  if (value < 0 || value > 65535) return 32767;
  return static_cast<std::int16_t>(value > 32767 ? value - 65536 : value);
}

int byteOfSample(std::int16_t sample) {
  return sample / 256 + 128;
}  // '/' truncates toward 0

std::int16_t sampleOfByte(int byte) {
  // Byte 0 maps to -127 * 256 = -32512.
  const int v = std::max(byte - 128, -127);
  return static_cast<std::int16_t>(v * 256);
}

int mixBytes(int a, int b) {
  // For example, 200 and 100 give 172, while 250 and 250 clip to 255.
  return std::clamp(a + b, 128, 383) - 128;
}

}  // namespace kelvora
