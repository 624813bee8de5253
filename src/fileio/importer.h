#pragma once
// The importer: every audio file the native WAV and AIF reader does not take (FLAC, Ogg Vorbis,
// Opus, MP3, CAF, W64, RF64, WAV and AIFF in other codecs) read through libsndfile, and what
// libsndfile does not read (AAC in MP4, Windows Media) through the platform's decoder. It yields
// the editor's own format: 16-bit words, mono or stereo, at the file's rate.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/sample_store.h"
#include "fileio/byte_source.h"
#include "platform/audio_decoder.h"

namespace kelvora::fileio {

inline constexpr const char* kNotAudioFile = "Not a valid audio file!";
inline constexpr long kImportMinRate = 1000;
inline constexpr long kImportMaxRate = 192000;

// The kinds Open reads through the importer rather than the WAV and AIF reader or the media
// layer: "flac", "ogg", "oga", "opus", "m4a", "caf", "w64", "rf64".
bool isImportKind(const std::string& kind);

// What the file itself holds, before the conversion to the editor's format.
struct SourceFormat {
  std::string name;      // "FLAC", "WAV", "MP3", "Ogg Vorbis", "M4A", ...
  std::string encoding;  // "24-bit", "32-bit float", "mu-law", "IMA ADPCM"; empty for lossy codecs
  int bits = 0;          // bits per sample of PCM data; 0 when the codec has none
  bool floatSamples = false;
  bool lossy = false;
  int channels = 0;
  long sampleRate = 0;
  std::int64_t frames = 0;  // as the header gives them (0 when it does not)

  // "FLAC 24-bit 96000 Hz", "MP3 44100 Hz".
  std::string text() const;
};

struct ImportedTags {
  std::optional<std::string> title, artist, album, genre, comment, date, track;
};

struct Import {
  std::string reason;  // why the file could not be imported; empty when it was
  std::string notice;  // what the user is told once ("Mixed 6 channels down to stereo")
  SourceFormat source;
  int channels = 2;  // 1 or 2, as the store holds them
  long sampleRate = 0;
  std::int64_t frames = 0;  // frames decoded into the store (the header's count without one)
  ImportedTags tags;

  bool ok() const { return reason.empty(); }
};

// Decodes `src` (the file at `path`) into `store` as 16-bit words from word 0; the store is
// dimensioned to hold the audio. With no store only the header is read (format, length, tags).
// A file libsndfile cannot open goes to `fallback` (by its path) when there is one. Each sample
// is rounded to 16 bits half to even, as the WAV reader rounds 24-bit data; more than two
// channels are mixed down to stereo. `between` is called after each block of audio decoded, so
// that a window can be served during a long import.
Import importAudio(const ByteSource& src, const std::string& path, platform::AudioDecoder* fallback,
                   SampleStore* store, const std::function<void()>& between = {});

}  // namespace kelvora::fileio
