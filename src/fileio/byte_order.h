#pragma once
// Multi-byte numbers in file headers: WAV is little-endian, AIF big-endian.

#include <cstdint>
#include <vector>

namespace kelvora::fileio {

// The n-byte (n <= 8) unsigned number at p.
inline std::uint64_t readLe(const std::uint8_t* p, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
inline std::uint64_t readBe(const std::uint8_t* p, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}
inline std::uint16_t le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(readLe(p, 2));
}
inline std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(readLe(p, 4));
}
inline std::uint16_t be16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(readBe(p, 2));
}
inline std::uint32_t be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(readBe(p, 4));
}

// Appends the low n bytes of v.
inline void putLe(std::vector<std::uint8_t>& out, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void putBe(std::vector<std::uint8_t>& out, std::uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace kelvora::fileio
