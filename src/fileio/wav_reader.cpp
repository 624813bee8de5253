/*
 * Reads a RIFF/WAVE file's header through a ByteSource into a WavInfo. readWavInfo checks the
 * RIFF/WAVE signature, then walks the chunks from offset 12 by their declared sizes, each padded
 * to even, and clamps any size that runs past the file. The first fmt chunk gives the format tag,
 * channels, rate and bits, which encodingFor maps to a store encoding. The first data chunk gives
 * the sample offset and length, and LIST/INFO chunks go to readInfoList for the tags. When the
 * format is missing or the store cannot hold it, error and reason are set instead.
 */
#include "fileio/wav_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/numeric.h"
#include "fileio/byte_order.h"

namespace kelvora::fileio {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The store's encoding for a format tag and container size, or nothing when unsupported.
std::optional<Encoding> encodingFor(std::uint16_t tag, int bits) {
  if (tag == kFormatPcm) {
    switch (bits) {
      case 4:  // read as 8-bit bytes; the length counts 4-bit samples
      case 8:
        return Encoding::U8;
      case 16:
        return Encoding::S16LE;
      case 24:
        return Encoding::S24LE;
      case 32:
        return Encoding::S32LE;
    }
  } else if (tag == kFormatFloat) {
    if (bits == 32) return Encoding::F32LE;
    if (bits == 64) return Encoding::F64LE;
  }
  // Any other tag, or a size not listed for its tag (e.g. 12-bit PCM or 16-bit float), ends here.
  return std::nullopt;
}

// Reads at most 64 KiB and shrinks the text to what a short read returned. It then cuts the text
// at its first zero byte, so the terminator and anything after it are dropped.
std::string infoText(const ByteSource& src, std::uint64_t offset, std::uint64_t size) {
  std::string text(static_cast<std::size_t>(std::min<std::uint64_t>(size, 1 << 16)), '\0');
  text.resize(src.read(offset, text.data(), text.size()));
  const auto nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

// A chunk or tag identifier that is four printable characters; anything else is not one.
bool isIdentifier(const std::string& id) {
  // Accepts printable ASCII from 0x20 to 0x7E only; callers always pass the four bytes of a chunk
  // id.
  return std::all_of(id.begin(), id.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Keeps each entry once, in the order first seen, so a chunk that repeats is listed a single time.
void noteSkipped(std::vector<std::string>& skipped, const std::string& what) {
  if (std::find(skipped.begin(), skipped.end(), what) == skipped.end()) skipped.push_back(what);
}

void readInfoList(const ByteSource& src, std::uint64_t begin, std::uint64_t end, WavInfo& info) {
  constexpr std::uint64_t kMaxKeptTag = std::uint64_t{1} << 20;
  InfoTags& tags = info.tags;
  std::optional<std::string> partAsTrack;  // other programs write the track number as IPRT
  std::uint8_t head[8];
  // Stops before a header that would not fit before `end`; a failed read ends the list with what
  // was found so far.
  for (std::uint64_t pos = begin; pos + 8 <= end;) {
    if (!src.readExact(pos, head, 8)) return;
    const std::uint64_t size = le32(head + 4);
    const std::uint64_t body = pos + 8;
    // A size past `end` is clamped: a size of 100 with 40 bytes left reads 40.
    const std::uint64_t avail = std::min(size, end - body);
    const std::string id(reinterpret_cast<const char*>(head), 4);
    std::optional<std::string>* slot = nullptr;
    if (id == "IART") slot = &tags.artist;
    if (id == "INAM") slot = &tags.title;
    if (id == "IPRD") slot = &tags.album;
    if (id == "IGNR") slot = &tags.genre;
    if (id == "ITRK") slot = &tags.track;
    // Only the first IPRT is remembered. IPRT has no slot, so it is also kept among the others.
    if (id == "IPRT" && !partAsTrack) partAsTrack = infoText(src, body, avail);
    // Only the first of each known id fills its field; a repeated IART and the like is kept among
    // the others instead.
    const bool taken = slot != nullptr && !slot->has_value();
    if (taken) *slot = infoText(src, body, avail);
    // The four editable tags are written from the document; every other one is kept as it is,
    // the track too, so that it is written back where it stood.
    const bool kept = !taken || id == "ITRK";
    // Each kept body is limited to 1 MiB. A larger one is listed as skipped, and a sub-chunk whose
    // id is not printable is dropped without a note.
    if (kept && isIdentifier(id) && avail <= kMaxKeptTag) {
      InfoTag tag{id, std::string(static_cast<std::size_t>(avail), '\0')};
      tag.body.resize(src.read(body, tag.body.data(), tag.body.size()));
      tags.others.push_back(std::move(tag));
    } else if (kept && isIdentifier(id)) {
      noteSkipped(info.skippedChunks, "INFO " + id);
    }
    // Steps by the declared size, not the clamped one, plus a pad byte when it is odd: a size of 5
    // advances 8 + 5 + 1 = 14 bytes.
    pos = body + size + (size & 1);
  }
  // The IPRT text becomes the track only when no ITRK was found.
  if (!tags.track) tags.track = partAsTrack;
}

std::string hex4(unsigned v) {
  char text[8];
  // Keeps the low 16 bits: 17 gives "0x0011". Those six characters and the zero fit the buffer.
  std::snprintf(text, sizeof text, "0x%04X", v & 0xFFFFu);
  return text;
}

// "format 0x0011 (IMA ADPCM)": a format tag the store cannot hold, named where it is well known.
std::string formatReason(std::uint16_t tag) {
  static const std::pair<std::uint16_t, const char*> kNames[] = {
      {0x0002, "MS ADPCM"},  {0x0006, "A-law"},         {0x0007, "mu-law"},
      {0x0011, "IMA ADPCM"}, {0x0031, "GSM 6.10"},      {0x0050, "MPEG"},
      {0x0055, "MP3"},       {0x0161, "Windows Media"}, {0x2000, "AC-3"},
  };
  std::string text = "format " + hex4(tag);
  for (const auto& [value, name] : kNames)
    if (value == tag) text += std::string(" (") + name + ")";
  return text;
}

// What of a readable fmt chunk the store cannot hold, or empty when it can.
std::string unsupportedReason(std::uint16_t tag, int bits, int channels, std::uint32_t rate) {
  // Checks the tag, then the bits for that tag, then the channel count (1 or 2), then the rate (1
  // to 0x7FFFFFFF), and returns the first problem; 24-bit float gives "24-bit float samples".
  if (tag != kFormatPcm && tag != kFormatFloat) return formatReason(tag);
  if (!encodingFor(tag, bits))
    return std::to_string(bits) + "-bit " + (tag == kFormatFloat ? "float " : "") + "samples";
  if (channels < 1 || channels > 2) return std::to_string(channels) + " channels";
  if (rate == 0 || rate > 0x7FFFFFFFu) return "a sample rate of " + std::to_string(rate) + " Hz";
  return "";
}

}  // namespace

WavInfo readWavInfo(const ByteSource& src) {
  WavInfo info;
  const std::uint64_t fileSize = src.size();
  std::uint8_t head[16] = {};
  // `head` is zeroed first, so a file shorter than 16 bytes leaves zeros behind the bytes read.
  src.read(0, head, sizeof head);
  if (fileSize < 12 || toLower(std::string(reinterpret_cast<char*>(head), 4)) != "riff" ||
      std::memcmp(head + 8, "WAVE", 4) != 0) {
    info.error = kNotValidWav;
    info.reason = fileSize == 0 ? "The file is empty" : "It has no RIFF/WAVE header";
    return info;
  }
  // The end the RIFF size claims, never beyond the file.
  info.riffEnd = std::min<std::uint64_t>(std::uint64_t{le32(head + 4)} + 8, fileSize);
  std::string first(reinterpret_cast<char*>(head + 12), 4);
  first = toLower(first);
  while (!first.empty() && first.back() == ' ') first.pop_back();
  // Lowercasing and dropping trailing spaces makes "fmt " and "FMT " both give "fmt".
  info.headerKind = first == "fmt" ? "fmt" : first == "list" ? "list" : "unk";

  std::optional<Encoding> encoding;
  bool haveFmt = false, haveData = false;
  std::uint16_t tag = 0;
  int channels = 0;
  std::uint32_t rate = 0;
  int bits = 0;
  // Cleared once a fmt chunk of at least 16 bytes is read, and replaced again if its contents are
  // unsupported.
  std::string fmtProblem = "There is no fmt chunk";
  std::uint8_t chunk[8];
  for (std::uint64_t pos = 12; pos + 8 <= fileSize;) {
    if (!src.readExact(pos, chunk, 8)) break;
    const std::uint64_t size = le32(chunk + 4);
    const std::uint64_t body = pos + 8;
    const std::uint64_t avail = std::min(size, fileSize - body);
    const std::string id(reinterpret_cast<const char*>(chunk), 4);
    if (id == "fmt " && !haveFmt) {
      haveFmt = true;
      // 40 bytes hold the 16 basic fields and the extensible extension through the start of its
      // sub-format; a shorter chunk leaves the rest at zero.
      std::array<std::uint8_t, 40> fmt{};
      const std::size_t got = src.read(
          body, fmt.data(), static_cast<std::size_t>(std::min<std::uint64_t>(avail, fmt.size())));
      // Without 16 bytes the basic fields are incomplete, and the walk ends with the problem set.
      if (got < 16) {
        fmtProblem = "The fmt chunk is too short";
        break;
      }
      tag = le16(&fmt[0]);
      channels = le16(&fmt[2]);
      rate = le32(&fmt[4]);
      bits = le16(&fmt[14]);
      fmtProblem.clear();
      if (tag == kFormatExtensible) {
        // The sub-format GUID's first two bytes carry the plain format tag.
        if (got < 40) fmtProblem = "format 0xFFFE without its sub-format";
        // Tag 0 maps to no encoding. fmtProblem is already set, so unsupportedReason is not asked.
        tag = got >= 40 ? le16(&fmt[24]) : 0;
      }
      encoding = encodingFor(tag, bits);
    } else if (id == "data" && !haveData) {
      haveData = true;
      info.pcm.dataOffset = body;
      info.pcm.dataBytes = avail;
    } else if (id == "LIST" && avail >= 4) {
      char type[4] = {};
      if (src.readExact(body, type, 4) && std::memcmp(type, "INFO", 4) == 0) {
        readInfoList(src, body + 4, body + avail, info);
      } else {
        // `type` stays zeroed when its read fails.
        noteSkipped(info.skippedChunks, "LIST " + std::string(type, 4));
      }
    } else if (isIdentifier(id) && id != "fmt " && id != "data" && id != "fact" && id != "JUNK" &&
               id != "junk" && id != "PAD " && id != "FLLR") {
      noteSkipped(info.skippedChunks, id);
    }
    pos = body + size + (size & 1);
  }

  // Only a fmt chunk read without problem is checked for support.
  if (fmtProblem.empty()) fmtProblem = unsupportedReason(tag, bits, channels, rate);
  if (!haveFmt || !haveData || !encoding || !fmtProblem.empty()) {
    info.error = kUnknownWavFormat;
    // A fmt problem takes precedence over a missing data chunk.
    info.reason = !fmtProblem.empty() ? fmtProblem : "There is no data chunk";
    return info;
  }
  info.pcm.encoding = *encoding;
  info.pcm.channels = channels;
  info.pcm.sampleRate = rate;
  if (isConverted(*encoding)) {
    // Whole samples only; a partial one at the end is not audio.
    info.pcm.dataBytes -= info.pcm.dataBytes % containerBytes(*encoding);
  }
  info.rawBits = isConverted(*encoding) ? 16 : bits;
  return info;
}

}  // namespace kelvora::fileio
