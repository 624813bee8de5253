#pragma once
// Decoding a compressed or container audio file the program's own readers do not know (AAC in
// MP4, Windows Media, ...) through the system's media framework. The decoder hands its output
// on in blocks of interleaved float frames, so a caller can convert as it goes and never holds
// the whole decoded file in float.

#include <cstddef>
#include <string>
#include <vector>

namespace kelvora::platform {

// Where a channel is meant to sound; Unknown when the file does not say.
enum class ChannelPosition {
  Unknown,
  Mono,
  FrontLeft,
  FrontRight,
  FrontCenter,
  Lfe,
  RearLeft,
  RearRight,
  RearCenter,
  SideLeft,
  SideRight,
  FrontLeftOfCenter,
  FrontRightOfCenter,
  Other,  // a known position that no stereo downmix uses (top, wide, ...)
};

struct DecodedFormat {
  int channels = 0;
  long sampleRate = 0;
  std::vector<ChannelPosition> positions;  // one per channel, or empty when unknown
};

// The tags a decoder can report, by the names the program keeps them under.
enum class TagName { Title, Artist, Album, Genre, Comment, Date, Track };

class DecodeSink {
 public:
  virtual ~DecodeSink() = default;
  // The stream's format, once, before any frames. False stops the decoding.
  virtual bool start(const DecodedFormat& format) = 0;
  // `count` frames of `format.channels` interleaved samples, full scale ±1. False stops.
  virtual bool frames(const float* interleaved, std::size_t count) = 0;
  virtual void tag(TagName name, const std::string& value) = 0;
};

class AudioDecoder {
 public:
  virtual ~AudioDecoder() = default;
  // Decodes the first audio stream of the file at `path` into `sink`. Returns the reason of a
  // failure in the framework's words, or empty when the whole stream was decoded.
  virtual std::string decode(const std::string& path, DecodeSink& sink) = 0;
};

}  // namespace kelvora::platform
