/*
 * Builds WAV and AIFF/AIFC images byte by byte in memory, and manages a temporary folder that a
 * test writes them into. chunk gives each image its id, size and padding. fmtBody, riff and
 * canonicalWav nest the WAV pieces, and aiff builds its own FORM layout. The le16At, le32At and
 * be32At readers check bounds before decoding, so a test can inspect a written file without
 * reading past its end.
 */
#include "support/test_files.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "fileio/aif_reader.h"

namespace kelvora::testing {

void putText(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
}

// The size field counts only the body. An odd body gets one pad byte after it, so a 3-byte body
// makes a 12-byte chunk.
Bytes chunk(const std::string& id, const Bytes& body, bool littleEndian) {
  Bytes b;
  putText(b, id);
  if (littleEndian)
    putLe(b, body.size(), 4);
  else
    putBe(b, body.size(), 4);
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() % 2) b.push_back(0);
  return b;
}

Bytes fmtBody(int tag, int channels, std::uint32_t rate, int bits) {
  Bytes b;
  // The bytes per sample round up: 2 channels of 24 bits give an align of 6. At 44100 Hz that is a
  // byte rate of 264600.
  const int align = channels * ((bits + 7) / 8);
  putLe(b, tag, 2);
  putLe(b, channels, 2);
  putLe(b, rate, 4);
  putLe(b, std::uint64_t{rate} * align, 4);
  putLe(b, align, 2);
  putLe(b, bits, 2);
  return b;
}

Bytes riff(const std::vector<Bytes>& chunks, std::int64_t riffSize) {
  Bytes body;
  putText(body, "WAVE");
  for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b;
  putText(b, "RIFF");
  // By default the size covers "WAVE" plus every chunk. A negative riffSize means no override,
  // which lets a test declare a wrong size.
  putLe(b, riffSize >= 0 ? static_cast<std::uint64_t>(riffSize) : body.size(), 4);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes canonicalWav(int channels, std::uint32_t rate, int bits, const Bytes& data) {
  // The header is 12 bytes of RIFF, 24 of fmt and 8 of data, which makes 44.
  return riff({chunk("fmt ", fmtBody(1, channels, rate, bits)), chunk("data", data)});
}

Bytes le16(const std::vector<std::int16_t>& samples) {
  Bytes b;
  for (auto s : samples) putLe(b, static_cast<std::uint16_t>(s), 2);
  return b;
}

Bytes aiff(int channels, double rate, int bits, const Bytes& data, const std::string& compression,
           std::uint32_t ssndOffset) {
  const int width = (bits + 7) / 8;
  Bytes comm;
  putBe(comm, channels, 2);
  // The frame count is the data's byte length divided by the bytes per sample frame, for example
  // 400 bytes / (2 × 2) = 100.
  putBe(comm, data.size() / (width * channels), 4);
  putBe(comm, bits, 2);
  std::uint8_t ext[10];
  // The rate is truncated to whole hertz before it is encoded as an 80-bit extended float.
  fileio::encodeExtended(static_cast<std::uint32_t>(rate), ext);
  comm.insert(comm.end(), ext, ext + 10);
  if (!compression.empty()) {
    putText(comm, compression);
    // The first zero is the name's length byte and the second pads the even-length string.
    comm.push_back(0);  // empty pascal string name
    comm.push_back(0);
  }
  Bytes ssnd;
  putBe(ssnd, ssndOffset, 4);
  putBe(ssnd, 0, 4);
  // An SSND offset of N puts N filler bytes of 0xEE between the block header and the audio, so a
  // reader must honour the offset to find the first sample.
  ssnd.insert(ssnd.end(), ssndOffset, 0xEE);
  ssnd.insert(ssnd.end(), data.begin(), data.end());
  Bytes body;
  putText(body, compression.empty() ? "AIFF" : "AIFC");
  const Bytes c1 = chunk("COMM", comm, false), c2 = chunk("SSND", ssnd, false);
  body.insert(body.end(), c1.begin(), c1.end());
  body.insert(body.end(), c2.begin(), c2.end());
  Bytes b;
  putText(b, "FORM");
  putBe(b, body.size(), 4);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

ScratchDir::ScratchDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "kelvora-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer in place, so templ then holds the folder's real
  // name.
  if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = templ;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Owner rights are added back so remove_all can enter and delete folders a test made read-only.
  // The error_code overloads keep the destructor from throwing.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(dir_, ec);
}

std::string ScratchDir::write(const std::string& name, const Bytes& bytes) const {
  const auto p = dir_ / name;
  // An existing file of that name is replaced. The returned path does not depend on whether the
  // write succeeded.
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return p.string();
}

Bytes readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened leaves the stream failed, so the range is empty.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace {
const std::uint8_t* field(const Bytes& b, std::size_t at, std::size_t n) {
  // Checking at > size first keeps size - at from wrapping. With a 10-byte image, a 4-byte field
  // at 8 throws because only 2 bytes remain.
  if (at > b.size() || b.size() - at < n)
    throw std::out_of_range("a " + std::to_string(n) + "-byte field at " + std::to_string(at) +
                            " of a " + std::to_string(b.size()) + "-byte image");
  return b.data() + at;
}
}  // namespace

std::uint16_t le16At(const Bytes& b, std::size_t at) {
  return fileio::le16(field(b, at, 2));
}
std::uint32_t le32At(const Bytes& b, std::size_t at) {
  return fileio::le32(field(b, at, 4));
}
std::uint32_t be32At(const Bytes& b, std::size_t at) {
  return fileio::be32(field(b, at, 4));
}

}  // namespace kelvora::testing
