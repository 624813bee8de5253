#pragma once
// Parsing an AIFF or AIFC file: the FORM chunks are walked (COMM and SSND wherever they stand),
// the 80-bit extended sample rate is decoded in full, and AIFC data may be NONE/twos (big-endian),
// sowt (little-endian) or fl32/fl64 (float).

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/byte_source.h"
#include "fileio/pcm.h"

namespace kelvora::fileio {

inline constexpr const char* kNotValidAif = "Not a valid AIF file!";
inline constexpr const char* kUnknownAifFormat = "Unknown AIF format";

struct AifInfo {
  std::string error;             // the message to show when the file cannot be loaded
  std::string reason;            // what in the file made it fail, in a few words
  std::uint32_t ssndOffset = 0;  // the SSND chunk's offset field, kept within the chunk
  PcmLayout pcm;
  std::vector<std::string> skippedChunks;  // chunks with content the program does not keep

  bool ok() const { return error.empty(); }
};

AifInfo readAifInfo(const ByteSource& src);

// An 80-bit IEEE extended number (big-endian bytes) as a double; 0 for zero, NaN or infinity.
double decodeExtended(const std::uint8_t bytes[10]);
// A whole number as an 80-bit IEEE extended number (big-endian bytes).
void encodeExtended(std::uint32_t value, std::uint8_t bytes[10]);

}  // namespace kelvora::fileio
