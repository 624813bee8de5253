#pragma once
// The audio decoder on GStreamer: decodebin finds the demuxer and decoder for the file, and
// audioconvert hands the first audio stream on as interleaved 32-bit float at the file's own
// rate and channel layout.

#include "platform/audio_decoder.h"

namespace kelvora::platform {

class GstDecoder final : public AudioDecoder {
 public:
  std::string decode(const std::string& path, DecodeSink& sink) override;
};

}  // namespace kelvora::platform
