/*
 * Builds WAV and AIF headers from a Document and writes whole files through an AtomicFile.
 * audioExtent bounds the bytes saved by the sample store. wavHeader assembles the LIST/INFO tags,
 * an 18-byte fmt chunk and the data header, and refuses rates sampleRateProblem rejects and sizes
 * beyond 32 bits; aifHeader builds FORM/COMM/SSND. writeWav and writeAif write the header, then
 * the samples in blocks, then sync, yield to the loop and only then commit, so an interrupted save
 * leaves `path` as it was.
 */
#include "fileio/writers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/numeric.h"
#include "fileio/aif_reader.h"
#include "fileio/atomic_file.h"
#include "fileio/byte_order.h"

namespace kelvora::fileio {

namespace {

constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;
constexpr const char* kTooLarge = "The audio is too large for this file format";

void putText(std::vector<std::uint8_t>& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
}

// An INFO sub-chunk: id, size (text and its terminating zero), text, zero, pad to even.
void putInfo(std::vector<std::uint8_t>& out, const char* id, const std::string& text) {
  putText(out, id);
  // The size counts the zero but not the pad: "Rock" gives size 5 and one pad byte, 14 bytes in
  // all.
  putLe(out, text.size() + 1, 4);
  putText(out, text);
  out.push_back(0);
  if ((text.size() + 1) % 2 != 0) out.push_back(0);
}

// Writes `bytes` bytes of the store from word 0, straight from the store, in blocks the disk can
// start on while the next is written.
bool writeStoreBytes(AtomicFile& file, const Document& doc, std::uint64_t bytes) {
  // The store is read as raw bytes from its first word, two bytes per word.
  const auto* p = reinterpret_cast<const std::uint8_t*>(doc.samples.data());
  // 4 MiB per write, with the remainder last: 10 MiB goes as 4, 4 and 2.
  constexpr std::uint64_t kStep = std::uint64_t{1} << 22;
  for (std::uint64_t done = 0; done < bytes; done += kStep) {
    if (!file.write(p + done, static_cast<std::size_t>(std::min(kStep, bytes - done))))
      return false;
  }
  return true;
}

}  // namespace

std::uint64_t audioExtent(const Document& doc) {
  // A negative audioBytes counts as 0; an extent beyond the store is cut to it.
  const std::uint64_t storeBytes = doc.samples.size() * 2;
  return std::min<std::uint64_t>(
      static_cast<std::uint64_t>(std::max<std::int64_t>(doc.audioBytes, 0)), storeBytes);
}

std::vector<std::uint8_t> wavHeader(const Document& doc, std::uint64_t dataBytes,
                                    std::string& error) {
  std::vector<std::uint8_t> list;
  putText(list, "INFO");
  putInfo(list, "IART", doc.tagArtist);
  putInfo(list, "INAM", doc.tagTitle);
  putInfo(list, "IPRD", doc.tagAlbum);
  putInfo(list, "IGNR", doc.tagGenre);
  // The track goes where the opened file had it, else after the four when it is not the default.
  const bool hadTrack = std::any_of(doc.otherTags.begin(), doc.otherTags.end(),
                                    [](const InfoTag& t) { return t.id == "ITRK"; });
  // A track equal to a default Document's is left out unless the opened file had an ITRK.
  if (!hadTrack && doc.tagTrack != Document().tagTrack) putInfo(list, "ITRK", doc.tagTrack);
  bool trackWritten = false;
  // Kept tags are written with their stored bodies. Only the first ITRK takes the document's
  // track; any later ITRK is written as it was read.
  for (const InfoTag& tag : doc.otherTags) {
    if (tag.id == "ITRK" && !trackWritten) {
      putInfo(list, "ITRK", doc.tagTrack);
      trackWritten = true;
      continue;
    }
    putText(list, tag.id);
    putLe(list, tag.body.size(), 4);
    putText(list, tag.body);
    if (tag.body.size() % 2 != 0) list.push_back(0);
  }

  // 16-bit stereo gives 4 bytes per frame and, at 44100 Hz, a byte rate of 176400.
  const double blockAlign = doc.bitsPerSample / 8.0 * doc.channels;
  const double byteRate = std::nearbyint(blockAlign * doc.sampleRate);
  // Checked after the LIST is built; any problem returns an empty header.
  error = sampleRateProblem(doc, "wav");
  if (!error.empty()) return {};

  std::vector<std::uint8_t> h;
  // 4 for WAVE, then each chunk's 8-byte header and body, with the data padded to even: a 60-byte
  // list and 1001 data bytes give 4 + 68 + 26 + 1010 = 1108.
  const std::uint64_t riffSize = 4 + (8 + list.size()) + (8 + 18) + (8 + dataBytes + dataBytes % 2);
  if (riffSize > kMax32) {
    error = kTooLarge;
    return {};
  }
  putText(h, "RIFF");
  putLe(h, riffSize, 4);
  putText(h, "WAVE");
  putText(h, "LIST");
  putLe(h, list.size(), 4);
  h.insert(h.end(), list.begin(), list.end());
  putText(h, "fmt ");
  // 18 = the 16 basic bytes plus the 2-byte extra-size field, written as 0 below.
  putLe(h, 18, 4);
  putLe(h, 1, 2);  // PCM
  putLe(h, static_cast<std::uint64_t>(doc.channels), 2);
  putLe(h, static_cast<std::uint32_t>(doc.sampleRate), 4);
  putLe(h, static_cast<std::uint64_t>(byteRate), 4);
  putLe(h, static_cast<std::uint64_t>(roundToInt64(blockAlign)), 2);
  putLe(h, static_cast<std::uint64_t>(doc.bitsPerSample), 2);
  putLe(h, 0, 2);  // no extra format bytes
  putText(h, "data");
  putLe(h, dataBytes, 4);
  return h;
}

std::string sampleRateProblem(const Document& doc, const std::string& kind) {
  if (kind != "wav") return "";
  if (doc.sampleRate <= 0)
    return "A sample rate of " + std::to_string(doc.sampleRate) + " Hz cannot be saved";
  // The byte rate field has 32 bits; a rate beyond it would be written wrong.
  const double byteRate = std::nearbyint(doc.bitsPerSample / 8.0 * doc.channels * doc.sampleRate);
  // For 16-bit stereo the byte rate is 4 × rate, so 1073741823 Hz is the highest that fits.
  if (byteRate > static_cast<double>(kMax32))
    return "A sample rate of " + std::to_string(doc.sampleRate) + " Hz is too high for a " +
           std::to_string(doc.bitsPerSample) + "-bit " + (doc.channels == 1 ? "mono" : "stereo") +
           " WAV file";
  return "";
}

std::vector<std::uint8_t> aifHeader(const Document& doc, std::uint64_t frames, std::string& error) {
  // 16-bit stereo frames: 4 bytes each.
  const std::uint64_t bytes = frames * 4;
  // 46 is what the FORM size counts: AIFF (4), the COMM chunk (8 + 18), and the SSND header with
  // its offset and block size (16); the FORM id and size make the header 54.
  if (46 + bytes > kMax32) {
    error = kTooLarge;
    return {};
  }
  std::vector<std::uint8_t> h;
  putText(h, "FORM");
  putBe(h, 46 + bytes, 4);
  putText(h, "AIFF");
  putText(h, "COMM");
  putBe(h, 18, 4);
  putBe(h, static_cast<std::uint64_t>(doc.channels), 2);
  putBe(h, frames, 4);
  putBe(h, 16, 2);
  std::uint8_t rate[10];
  encodeExtended(static_cast<std::uint32_t>(doc.sampleRate), rate);
  h.insert(h.end(), rate, rate + 10);
  putText(h, "SSND");
  // The offset and block size fields (8 bytes) plus the samples.
  putBe(h, 8 + bytes, 4);
  putBe(h, 0, 8);  // offset and block size
  return h;
}

namespace {

// The words high byte first, as an AIF holds them: four words at a time in a 64-bit register.
void toBigEndian(const std::int16_t* words, std::uint16_t* out, std::size_t n) {
  static_assert(std::endian::native == std::endian::little, "the store holds little-endian words");
  constexpr std::uint64_t kLow = 0x00ff00ff00ff00ffu;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    std::uint64_t x = 0;
    std::memcpy(&x, words + i, sizeof x);
    // Swaps the two bytes inside each 16-bit lane: the word 0x1234 becomes 0x3412.
    x = (x & kLow) << 8 | (x >> 8 & kLow);
    std::memcpy(out + i, &x, sizeof x);
  }
  // The last 0 to 3 words, one at a time.
  for (; i < n; ++i) {
    const auto w = static_cast<std::uint16_t>(words[i]);
    out[i] = static_cast<std::uint16_t>(w << 8 | w >> 8);
  }
}

// Puts the written file in place, yielding first (see writeWav).
bool place(AtomicFile& file, platform::EventLoop& loop) {
  // The yield comes only after the data is on disk; commit then puts the file at `path`.
  if (!file.sync()) return false;
  loop.yield();
  return file.commit();
}

}  // namespace

bool writeWav(const Document& doc, const std::string& path, std::string& error,
              platform::EventLoop& loop) {
  const std::uint64_t bytes = audioExtent(doc);
  const auto header = wavHeader(doc, bytes, error);
  if (header.empty()) return false;
  AtomicFile file(path);
  const std::uint8_t pad = 0;
  // Each step runs only if the previous one succeeded. The pad byte follows an odd byte count,
  // matching wavHeader's RIFF size.
  const bool ok = file.write(header.data(), header.size()) && writeStoreBytes(file, doc, bytes) &&
                  (bytes % 2 == 0 || file.write(&pad, 1)) && place(file, loop);
  if (!ok) error = file.error();
  return ok;
}

bool writeAif(Document& doc, const std::string& path, std::string& error,
              platform::EventLoop& loop) {
  // Whole frames only; 1 to 3 trailing bytes are not written.
  const std::uint64_t frames = audioExtent(doc) / 4;
  const auto header = aifHeader(doc, frames, error);
  if (header.empty()) return false;
  // The document takes the header before any of the file is written.
  std::copy(header.begin(), header.end(), doc.headerBytes.begin());

  AtomicFile file(path);
  bool ok = file.write(header.data(), header.size());
  const std::uint64_t words = frames * 2;
  std::vector<std::uint16_t> block;
  // 65536 words per block, one buffer reused for every block.
  constexpr std::uint64_t kStep = 1 << 16;
  for (std::uint64_t first = 0; ok && first < words; first += kStep) {
    const std::uint64_t n = std::min(kStep, words - first);
    block.resize(static_cast<std::size_t>(n));
    toBigEndian(doc.samples.data() + first, block.data(), static_cast<std::size_t>(n));
    ok = file.write(block.data(), block.size() * sizeof(std::uint16_t));
  }
  // Placed only when the header and every block were written.
  ok = ok && place(file, loop);
  if (!ok) error = file.error();
  return ok;
}

}  // namespace kelvora::fileio
