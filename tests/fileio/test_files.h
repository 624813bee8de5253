#pragma once
// Builders for WAV and AIF images and a scratch folder that each test gets to itself.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/byte_order.h"

namespace kelvora::testing {

using Bytes = std::vector<std::uint8_t>;

using fileio::putBe;
using fileio::putLe;
void putText(Bytes& b, const std::string& s);
Bytes chunk(const std::string& id, const Bytes& body, bool littleEndian = true);

// A "fmt " chunk body.
Bytes fmtBody(int tag, int channels, std::uint32_t rate, int bits);
// A RIFF/WAVE image of the given chunks; riffSize overrides the declared size when >= 0.
Bytes riff(const std::vector<Bytes>& chunks, std::int64_t riffSize = -1);
// A canonical 44-byte-header WAV holding `data`.
Bytes canonicalWav(int channels, std::uint32_t rate, int bits, const Bytes& data);
// 16-bit little-endian bytes of the samples.
Bytes le16(const std::vector<std::int16_t>& samples);
// A FORM/AIFF (or AIFC with `compression`) image.
Bytes aiff(int channels, double rate, int bits, const Bytes& data,
           const std::string& compression = "", std::uint32_t ssndOffset = 0);

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  std::filesystem::path path(const std::string& name) const { return dir_ / name; }
  std::string write(const std::string& name, const Bytes& bytes) const;

 private:
  std::filesystem::path dir_;
};

Bytes readFile(const std::filesystem::path& path);

}  // namespace kelvora::testing
