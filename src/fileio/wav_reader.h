#pragma once
// Parsing a RIFF/WAVE file: the chunks are walked wherever they stand, sizes that run past the
// end of the file are clamped to it, and INFO tags are taken from a LIST chunk.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/document.h"
#include "fileio/byte_source.h"
#include "fileio/pcm.h"

namespace kelvora::fileio {

inline constexpr const char* kNotValidWav = "Not a valid WAV file!";
inline constexpr const char* kUnknownWavFormat = "Unknown WAV format";

struct InfoTags {
  std::optional<std::string> artist;  // IART
  std::optional<std::string> title;   // INAM
  std::optional<std::string> album;   // IPRD
  std::optional<std::string> genre;   // IGNR
  std::optional<std::string> track;   // ITRK
  std::vector<InfoTag> others;        // every other sub-chunk, kept as it is
};

struct WavInfo {
  std::string error;          // the message to show when the file cannot be loaded
  std::string reason;         // what in the file made it fail, in a few words
  std::string headerKind;     // the chunk at offset 12: "fmt", "list" or "unk"
  std::uint64_t riffEnd = 0;  // 8 + the RIFF size, clamped to the file
  int rawBits = 0;            // bits per sample the length is computed from (16 once converted)
  PcmLayout pcm;
  InfoTags tags;
  std::vector<std::string> skippedChunks;  // chunks with content the program does not keep

  bool ok() const { return error.empty(); }
};

WavInfo readWavInfo(const ByteSource& src);

}  // namespace kelvora::fileio
