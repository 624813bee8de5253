#pragma once
// A read-only view of interleaved PCM audio for the analysers: the document's store (unsigned
// 8-bit or signed 16-bit) or a block of float frames, read as floats where full scale is 1.

#include <cstddef>
#include <cstdint>

#include "core/app_state.h"
#include "core/document.h"

namespace kelvora::analysis {

enum class Encoding { Unsigned8, Signed16, Float32 };

struct Samples {
  const void* data = nullptr;
  Encoding encoding = Encoding::Signed16;
  int channels = 2;
  std::int64_t frames = 0;
  double sampleRate = 44100;

  // `count` samples of channel `channel` from frame `first` on; frames past the end read 0.
  void read(int channel, std::int64_t first, std::size_t count, float* out) const;
  // `count` whole frames from `first` on, interleaved; frames past the end read 0.
  void readInterleaved(std::int64_t first, std::size_t count, float* out) const;
};

// The document's audio (its `audioBytes`) from `startMs` on for `lengthMs` milliseconds (a
// negative length: to the end). The range is clipped to the audio.
Samples documentSamples(const Document& doc, double startMs = 0, double lengthMs = -1);

// The same for a range of whole frames.
Samples documentFrames(const Document& doc, std::int64_t firstFrame, std::int64_t frames);

// What the scope points at: the marked region when a selection box is visible and marks any
// words, else the span the scope shows.
Samples scopeRegion(const AppState& state);

// Interleaved float frames, such as the sound being played.
Samples floatFrames(const float* interleaved, int channels, std::int64_t frames, double sampleRate);

}  // namespace kelvora::analysis
