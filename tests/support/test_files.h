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

// The whole file; empty when it cannot be read.
Bytes readFile(const std::filesystem::path& path);
std::string readText(const std::filesystem::path& path);

// Multi-byte fields of a file image. A field that runs past the end throws std::out_of_range, so a
// short file fails the test rather than reading beyond the image.
std::uint16_t le16At(const Bytes& b, std::size_t at);
std::uint32_t le32At(const Bytes& b, std::size_t at);
std::uint32_t be32At(const Bytes& b, std::size_t at);

}  // namespace kelvora::testing
