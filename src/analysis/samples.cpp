/*
 * Reads stored PCM as floats with full scale 1, and builds `Samples` views over a document's
 * store. `documentFrames` clips a frame range to the audio the store actually holds and points
 * `data` at the first frame. `documentSamples` and `scopeRegion` convert milliseconds or word
 * positions to frames and then call it. `read` and `readInterleaved` stop at `frames` and zero the
 * rest of the caller's buffer, so a caller may ask for whole blocks near the end.
 */
#include "analysis/samples.h"

#include <algorithm>
#include <cmath>

namespace kelvora::analysis {

namespace {

// `index` counts samples, not frames. Unsigned 8-bit is centred on 128: 0 reads -1, 128 reads 0
// and 255 reads 0.9921875. Signed 16-bit -32768 reads -1.
float sampleAt(const Samples& s, std::int64_t index) {
  switch (s.encoding) {
    case Encoding::Unsigned8:
      return (static_cast<float>(static_cast<const std::uint8_t*>(s.data)[index]) - 128.0f) /
             128.0f;
    case Encoding::Signed16:
      return static_cast<float>(static_cast<const std::int16_t*>(s.data)[index]) / 32768.0f;
    case Encoding::Float32:
      return static_cast<const float*>(s.data)[index];
  }
  return 0.0f;
}

}  // namespace

void Samples::read(int channel, std::int64_t first, std::size_t count, float* out) const {
  const std::int64_t n = static_cast<std::int64_t>(count);
  // `have` is the number of frames that really exist. A `first` at or past `frames` gives 0, so
  // all of `out` is zeroed.
  const std::int64_t have = std::clamp<std::int64_t>(frames - first, 0, n);
  const std::int64_t step = channels;
  // Samples are interleaved: sample `channel` of frame `first` sits at first·channels + channel,
  // and each later frame is `channels` further on.
  std::int64_t index = first * step + channel;
  if (encoding == Encoding::Signed16) {
    // The common case, kept in one tight loop.
    const auto* words = static_cast<const std::int16_t*>(data);
    for (std::int64_t i = 0; i < have; ++i, index += step)
      out[i] = static_cast<float>(words[index]) * (1.0f / 32768.0f);
  } else {
    for (std::int64_t i = 0; i < have; ++i, index += step) out[i] = sampleAt(*this, index);
  }
  std::fill(out + have, out + n, 0.0f);
}

void Samples::readInterleaved(std::int64_t first, std::size_t count, float* out) const {
  const std::int64_t n = static_cast<std::int64_t>(count) * channels;
  // Whole frames are clamped before multiplying by `channels`, so a frame is never read in part.
  const std::int64_t have =
      std::clamp<std::int64_t>(frames - first, 0, static_cast<std::int64_t>(count)) * channels;
  const std::int64_t base = first * channels;
  for (std::int64_t i = 0; i < have; ++i) out[i] = sampleAt(*this, base + i);
  std::fill(out + have, out + n, 0.0f);
}

Samples documentFrames(const Document& doc, std::int64_t firstFrame, std::int64_t frames) {
  Samples s;
  s.channels = doc.channels > 0 ? doc.channels : 1;
  s.sampleRate = doc.sampleRate > 0 ? doc.sampleRate : 1;
  s.encoding = doc.bitsPerSample == 8 ? Encoding::Unsigned8 : Encoding::Signed16;
  const int frameBytes = doc.bytesPerFrame();
  // The store's size is counted in 2-byte words. The usable audio is the smaller of `audioBytes`
  // and the store, in whole frames. For example, audioBytes 10000 and a store of 4000 words (8000
  // bytes) at 4 bytes per frame give 2000 frames.
  const std::int64_t storeBytes = static_cast<std::int64_t>(doc.samples.size()) * 2;
  const std::int64_t total = std::min(doc.audioBytes, storeBytes) / frameBytes;
  firstFrame = std::clamp<std::int64_t>(firstFrame, 0, total);
  s.frames = std::clamp<std::int64_t>(frames, 0, total - firstFrame);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(doc.samples.data());
  s.data = bytes == nullptr ? nullptr : bytes + firstFrame * frameBytes;
  // An empty store yields zero frames, so every read returns only zeros.
  if (s.data == nullptr) s.frames = 0;
  return s;
}

Samples documentSamples(const Document& doc, double startMs, double lengthMs) {
  const double rate = doc.sampleRate > 0 ? doc.sampleRate : 1;
  const auto first =
      static_cast<std::int64_t>(std::nearbyint(std::max(0.0, startMs) * rate / 1000));
  const std::int64_t frames =
      lengthMs < 0 ? INT64_MAX / 4
                   : static_cast<std::int64_t>(std::nearbyint(lengthMs * rate / 1000));
  return documentFrames(doc, first, frames);
}

Samples scopeRegion(const AppState& state) {
  const Document& doc = state.doc;
  // Positions are in 16-bit words. With stereo 16-bit audio (4 bytes per frame), word 1000 is
  // frame 500.
  const auto frameOfWord = [&](std::int64_t word) { return word * 2 / doc.bytesPerFrame(); };
  const Selection& sel = state.sel;
  // The selection is used only while one of its boxes is visible and it has a positive length.
  if ((sel.lBoxVisible || sel.rBoxVisible) && sel.selLength > 0)
    return documentFrames(doc, frameOfWord(sel.selStart), frameOfWord(sel.selLength));
  const double rate = doc.sampleRate > 0 ? doc.sampleRate : 1;
  // Otherwise the shown span is used: `viewStart` in words and `spanMs` converted to frames at the
  // document's rate.
  return documentFrames(doc, frameOfWord(state.view.viewStart),
                        static_cast<std::int64_t>(
                            std::nearbyint(static_cast<double>(state.view.spanMs) * rate / 1000)));
}

Samples floatFrames(const float* interleaved, int channels, std::int64_t frames,
                    double sampleRate) {
  return {.data = interleaved,
          .encoding = Encoding::Float32,
          .channels = channels,
          .frames = interleaved == nullptr ? 0 : frames,
          .sampleRate = sampleRate};
}

}  // namespace kelvora::analysis
