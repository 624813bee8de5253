/*
 * Reads an AIFF or AIFC header through a ByteSource and fills an AifInfo with the sample layout,
 * or with an error and a short reason. readAifInfo checks the FORM header, then walks the chunks
 * from offset 12, taking the first COMM and first SSND and listing other printable chunk ids once.
 * encodingFor then maps compression and bit depth to an Encoding, and channels and rate are
 * checked last. decodeExtended reads COMM's 80-bit rate; encodeExtended writes a whole number back
 * in that form.
 */
#include "fileio/aif_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "fileio/byte_order.h"

namespace kelvora::fileio {

namespace {

// Bit depths round up to a container: 12 bits gives S16BE for "twos" and S16LE for "sowt".
std::optional<Encoding> encodingFor(const std::string& compression, int bits) {
  const bool bigEndian = compression == "NONE" || compression == "twos";
  if (bigEndian || compression == "sowt") {
    if (bits >= 1 && bits <= 8) return Encoding::S8;
    if (bits <= 16) return bigEndian ? Encoding::S16BE : Encoding::S16LE;
    if (bits <= 24) return bigEndian ? Encoding::S24BE : Encoding::S24LE;
    if (bits <= 32) return bigEndian ? Encoding::S32BE : Encoding::S32LE;
    return std::nullopt;
  }
  // Float ids are taken in either case, and the bit depth is not consulted for them.
  if (compression == "fl32" || compression == "FL32") return Encoding::F32BE;
  if (compression == "fl64" || compression == "FL64") return Encoding::F64BE;
  return std::nullopt;
}

}  // namespace

double decodeExtended(const std::uint8_t b[10]) {
  const int exponent = ((b[0] & 0x7F) << 8) | b[1];
  std::uint64_t mantissa = 0;
  for (int i = 2; i < 10; ++i) mantissa = (mantissa << 8) | b[i];
  // A zero mantissa, or the all-ones exponent of infinity and NaN, yields 0, which the rate check
  // then refuses.
  if (mantissa == 0 || exponent == 0x7FFF) return 0.0;
  // The mantissa carries an explicit integer bit, so value = mantissa × 2^(exponent − 16383 − 63);
  // 44100 is stored as exponent 16398 and mantissa 44100 << 48, giving 44100 × 2^48 × 2^−48.
  const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
  return (b[0] & 0x80) ? -value : value;
}

void encodeExtended(std::uint32_t value, std::uint8_t b[10]) {
  std::memset(b, 0, 10);
  if (value == 0) return;
  // For 44100 the width is 16, so the exponent is 16398 and the shift of 48 puts the top set bit
  // in the integer position; the sign bit stays clear.
  const int width = std::bit_width(value);
  const int exponent = 16383 + width - 1;
  const std::uint64_t mantissa = std::uint64_t{value} << (64 - width);
  b[0] = static_cast<std::uint8_t>(exponent >> 8);
  b[1] = static_cast<std::uint8_t>(exponent & 0xFF);
  for (int i = 0; i < 8; ++i) b[2 + i] = static_cast<std::uint8_t>(mantissa >> (56 - 8 * i));
}

AifInfo readAifInfo(const ByteSource& src) {
  AifInfo info;
  const std::uint64_t fileSize = src.size();
  std::uint8_t head[12] = {};
  src.read(0, head, sizeof head);
  // head is zero-filled, so a file shorter than 12 bytes compares against zeros here and is
  // refused just below.
  const bool aifc = std::memcmp(head + 8, "AIFC", 4) == 0;
  if (fileSize < 12 || std::memcmp(head, "FORM", 4) != 0 ||
      (!aifc && std::memcmp(head + 8, "AIFF", 4) != 0)) {
    info.error = kNotValidAif;
    info.reason = fileSize == 0 ? "The file is empty" : "It has no FORM/AIFF header";
    return info;
  }

  bool haveComm = false, haveSsnd = false;
  int channels = 0, bits = 0;
  double rate = 0;
  // Plain AIFF has no compression field and always counts as big-endian integers.
  std::string compression = "NONE";
  std::uint8_t chunk[8];
  for (std::uint64_t pos = 12; pos + 8 <= fileSize;) {
    if (!src.readExact(pos, chunk, 8)) break;
    const std::uint64_t size = be32(chunk + 4);
    const std::uint64_t body = pos + 8;
    // avail clips the size field to the bytes the file holds, so an oversized chunk is never read
    // past the end.
    const std::uint64_t avail = std::min(size, fileSize - body);
    if (std::memcmp(chunk, "COMM", 4) == 0 && !haveComm) {
      std::uint8_t comm[22] = {};
      const std::size_t got = src.read(
          body, comm, static_cast<std::size_t>(std::min<std::uint64_t>(avail, sizeof comm)));
      // COMM needs 18 bytes for channels, frames, bits and rate; an AIFC id missing from bytes
      // 18–21 becomes an empty string, which encodingFor refuses.
      if (got < 18) break;
      haveComm = true;
      // Read as signed, so 0xFFFF becomes −1 and fails the channel check.
      channels = static_cast<std::int16_t>(be16(comm));
      bits = static_cast<std::int16_t>(be16(comm + 6));
      rate = decodeExtended(comm + 8);
      if (aifc) compression = got >= 22 ? std::string(reinterpret_cast<char*>(comm + 18), 4) : "";
    } else if (std::memcmp(chunk, "SSND", 4) == 0 && !haveSsnd && avail >= 8) {
      std::uint8_t ssnd[8];
      if (!src.readExact(body, ssnd, 8)) break;
      haveSsnd = true;
      // An offset past the chunk's end leaves no data; it never counts for more than the file.
      info.ssndOffset = static_cast<std::uint32_t>(std::min<std::uint64_t>(be32(ssnd), avail - 8));
      // Samples start after the offset and block-size fields plus the offset itself.
      const std::uint64_t start = body + 8 + info.ssndOffset;
      const std::uint64_t end = body + avail;
      info.pcm.dataOffset = start;
      info.pcm.dataBytes = start < end ? end - start : 0;
    } else if (std::memcmp(chunk, "COMM", 4) != 0 && std::memcmp(chunk, "SSND", 4) != 0 &&
               std::memcmp(chunk, "FVER", 4) != 0 &&
               std::all_of(chunk, chunk + 4,
                           [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; })) {
      const std::string id(reinterpret_cast<const char*>(chunk), 4);
      auto& skipped = info.skippedChunks;
      if (std::find(skipped.begin(), skipped.end(), id) == skipped.end()) skipped.push_back(id);
    }
    // Chunks are padded to an even length; a position past the file ends the loop.
    pos = body + size + (size & 1);
  }

  const auto encoding = encodingFor(compression, bits);
  // The rate is rounded, so 44100.4 becomes 44100; !(wholeRate >= 1) also refuses NaN.
  const double wholeRate = std::nearbyint(rate);
  if (!haveComm || !haveSsnd || !encoding || channels < 1 || channels > 2 || !(wholeRate >= 1) ||
      wholeRate > 2147483647.0) {
    info.error = kUnknownAifFormat;
    if (!haveComm) {
      info.reason = "There is no COMM chunk";
    } else if (!haveSsnd) {
      info.reason = "There is no SSND chunk";
    } else if (!encoding) {
      // An unknown compression id is named in the reason, otherwise the bit depth is blamed.
      info.reason = compression != "NONE" && compression != "twos" && compression != "sowt"
                        ? "compression '" + compression + "'"
                        : std::to_string(bits) + "-bit samples";
    } else if (channels < 1 || channels > 2) {
      info.reason = std::to_string(channels) + " channels";
    } else {
      char text[48];
      std::snprintf(text, sizeof text, "a sample rate of %.0f Hz", rate);
      info.reason = text;
    }
    return info;
  }
  info.pcm.encoding = *encoding;
  info.pcm.channels = channels;
  info.pcm.sampleRate = static_cast<std::int64_t>(wholeRate);
  // Whole samples only; a partial one at the end is not audio.
  info.pcm.dataBytes -= info.pcm.dataBytes % containerBytes(*encoding);
  return info;
}

}  // namespace kelvora::fileio
