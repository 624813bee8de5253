#include "dsp/conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>
#include <span>
#include <utility>

#include "core/bytes.h"
#include "core/numeric.h"
#include "document/command_frame.h"
#include "document/extent.h"
#include "document/undo.h"
#include "dsp/interpolate.h"
#include "platform/paced_yield.h"

namespace kelvora::dsp {

namespace {

using document::UndoSnapshot;
using std::int16_t;
using std::int64_t;

constexpr int64_t kBlock = 16384;  // frames between two looks at the clock
constexpr int kSilentByte = 128;

// Words of audio held in the store.
int64_t audioWordsOf(const Document& doc) {
  return std::clamp<int64_t>(doc.audioWords(), 0, std::min(doc.lastWord, doc.samples.upper()) + 1);
}

int64_t audioBytesOf(const Document& doc) {
  return std::min(doc.audioBytes, 2 * audioWordsOf(doc));
}

// A length formula over `lengthSeconds`, rounded.
int64_t lengthFormula(const Document& doc, double factor) {
  return roundToInt64(static_cast<double>(doc.lengthSeconds) * doc.sampleRate * factor);
}

// The bytes of the store, low byte of word 0 first (the store holds little-endian PCM).
unsigned char* bytesOf(Document& doc) {
  return reinterpret_cast<unsigned char*>(doc.samples.data());
}

int lowOf(int16_t w) {
  ByteSplit split;
  IntegerToUnsigned(w, split);
  return split.lowByte;
}

int highOf(int16_t w) {
  ByteSplit split;
  IntegerToUnsigned(w, split);
  return split.highByte;
}

// After a conversion that left `outWords` words of audio in place from word 0: the old audio
// words past them are cleared, the store ends at `newLast`, and the extent covers `outBytes`.
// Only the words the store keeps are cleared (by the clock, as the conversion ran); the resize
// drops the rest.
void finishInPlace(Document& doc, int64_t oldWords, int64_t outWords, int64_t newLast,
                   int64_t outBytes, platform::PacedYield& pace) {
  const int64_t clearEnd = std::min(oldWords, newLast + 1);
  int16_t* w = doc.samples.data();
  if (clearEnd > outWords)
    platform::inPacedBlocks(clearEnd - outWords, kBlock, pace, [&](int64_t begin, int64_t end) {
      std::fill(w + outWords + begin, w + outWords + end, int16_t{0});
    });
  doc.samples.resize(newLast);
  doc.lastWord = newLast;
  if (doc.audioBytes > 0) doc.audioBytes = outBytes;
}

// A conversion that doubles each word into two: the store grows first, then the words are
// spread from the end so that no word is overwritten before it is read.
template <class Spread>
void spreadBackwards(int64_t words, platform::PacedYield& pace, Spread&& spread) {
  platform::inPacedBlocks(words, kBlock, pace, [&](int64_t begin, int64_t end) {
    for (int64_t n = begin; n < end; ++n) spread(words - 1 - n);
  });
}

void swapChannels(Document& doc, platform::PacedYield& pace) {
  if (doc.channels != 2) return;
  int16_t* w = doc.samples.data();
  const int64_t words = audioWordsOf(doc);
  if (doc.bitsPerSample == 16) {
    platform::inPacedBlocks(words / 2, kBlock, pace, [&](int64_t begin, int64_t end) {
      for (int64_t f = begin; f < end; ++f) std::swap(w[2 * f], w[2 * f + 1]);
    });
  } else if (doc.bitsPerSample == 8) {
    platform::inPacedBlocks(words, kBlock, pace, [&](int64_t begin, int64_t end) {
      for (int64_t i = begin; i < end; ++i) w[i] = joinBytes(lowOf(w[i]), highOf(w[i]));
    });
  }
}

// Reverses the order of `count` units of `Unit` elements (words or bytes) from `base`. The unit
// is fixed at compile time, so the swaps of a block vectorise.
template <int Unit, class T>
void reverseUnits(T* base, int64_t count, platform::PacedYield& pace) {
  platform::inPacedBlocks(count / 2, kBlock, pace, [&](int64_t begin, int64_t end) {
    for (int64_t a = begin; a < end; ++a) {
      const int64_t b = count - 1 - a;
      for (int c = 0; c < Unit; ++c) std::swap(base[a * Unit + c], base[b * Unit + c]);
    }
  });
}

void reverseFrames(Document& doc, platform::PacedYield& pace) {
  const int64_t words = audioWordsOf(doc);
  if (doc.bitsPerSample == 8 && doc.channels == 1)
    reverseUnits<1>(bytesOf(doc), audioBytesOf(doc), pace);
  else if (doc.bitsPerSample == 16 && doc.channels == 2)
    reverseUnits<2>(doc.samples.data(), words / 2, pace);
  else
    reverseUnits<1>(doc.samples.data(), words, pace);
}

void invert(Document& doc, platform::PacedYield& pace) {
  if (doc.bitsPerSample == 8) {
    // Each 8-bit sample turns about silence (128); 0 has no opposite and stays, as -32768 does.
    unsigned char* b = bytesOf(doc);
    platform::inPacedBlocks(audioBytesOf(doc), kBlock, pace, [&](int64_t begin, int64_t end) {
      for (int64_t i = begin; i < end; ++i)
        b[i] = static_cast<unsigned char>(b[i] == 0 ? 0 : 256 - b[i]);
    });
    return;
  }
  int16_t* w = doc.samples.data();
  platform::inPacedBlocks(audioWordsOf(doc), kBlock, pace, [&](int64_t begin, int64_t end) {
    for (int64_t i = begin; i < end; ++i)
      if (w[i] != -32768) w[i] = static_cast<int16_t>(-w[i]);
  });
}

// Sample rate, 16-bit: pairwise linear interpolation, stereo within the store, mono into a new
// store.
void convertRate(AppState& state, std::int32_t newRate, platform::PacedYield& pace) {
  Document& doc = state.doc;
  if (doc.sampleRate <= 0) return;
  const int unit = doc.channels == 1 ? 1 : 2;
  const int64_t words = audioWordsOf(doc);
  const int64_t units = words / unit;
  // Every output unit whose position lies within the audio: ceil(units * new / old).
  const int64_t outUnits = (units * newRate + doc.sampleRate - 1) / doc.sampleRate;
  const int64_t outWords = outUnits * unit;
  const int64_t outPairs = (outWords + 1) / 2;
  const int64_t newLast = std::max<int64_t>(
      roundToInt64(static_cast<double>(doc.lengthSeconds) * static_cast<double>(newRate) * 2),
      std::max<int64_t>(2 * outPairs - 1, 0));

  const float step = static_cast<float>(doc.sampleRate) / static_cast<float>(newRate);
  // The resampler stops a few frames short of its input's end; zero words past the audio let
  // it reach the last frame (the silence after the audio is what it reads there).
  const int64_t inPairs = (words + 1) / 2;
  const int64_t inLast = 2 * inPairs + static_cast<int64_t>(std::ceil(4.0 * step)) + 8;
  if (outPairs > 0 && doc.samples.upper() < inLast) doc.samples.resize(inLast);
  const int64_t readLast = doc.samples.upper();
  // Stereo converts within the store, grown to hold the result: no second store.
  if (unit == 2 && outPairs > 0) {
    if (doc.samples.upper() < std::max(newLast, 2 * outPairs - 1))
      doc.samples.resize(std::max(newLast, 2 * outPairs - 1));
    const std::span<int16_t> all(doc.samples.data(), doc.samples.size());
    if (const auto written = interpolatePairsInPlace(all, readLast, step, 2 * outPairs, pace)) {
      finishInPlace(doc, std::max(words, std::min(2 * inPairs, readLast + 1)), *written, newLast,
                    2 * outWords, pace);
      doc.sampleRate = newRate;
      doc.dataBytes = std::max<int64_t>(lengthFormula(doc, 4), doc.audioBytes);
      state.conversion.presentRate = std::to_string(doc.sampleRate);
      state.texts.sampRate = state.conversion.presentRate;
      return;
    }
  }

  SampleStore work;
  work.dimension(newLast);
  if (outPairs > 0) {
    const std::span<const int16_t> in(doc.samples.data(), doc.samples.size());
    if (unit == 1)
      interpolateMono(in, readLast, step,
                      std::span<int16_t>(work.data(), static_cast<std::size_t>(outWords)), pace);
    else
      interpolatePairs(in, readLast, step,
                       std::span<int16_t>(work.data(), static_cast<std::size_t>(2 * outPairs)),
                       pace);
    if (outWords < 2 * outPairs) work[static_cast<std::size_t>(outWords)] = 0;
  }
  pace.now();  // freeing the old store is a step of its own
  doc.samples = std::move(work);
  doc.lastWord = newLast;
  if (doc.audioBytes > 0) doc.audioBytes = 2 * outWords;
  doc.sampleRate = newRate;
  doc.dataBytes = std::max<int64_t>(lengthFormula(doc, 4), doc.audioBytes);
  state.conversion.presentRate = std::to_string(doc.sampleRate);
  state.texts.sampRate = state.conversion.presentRate;
}

void stereoToMono16(Document& doc, platform::PacedYield& pace) {
  const int64_t words = audioWordsOf(doc);
  const int64_t frames = words / 2;
  int16_t* w = doc.samples.data();
  platform::inPacedBlocks(frames, kBlock, pace, [&](int64_t begin, int64_t end) {
    for (int64_t f = begin; f < end; ++f) {
      // The mean of the frame's two samples, limited to +-32760 as the 16-bit commands limit.
      const float m =
          std::clamp(static_cast<float>(w[2 * f] + w[2 * f + 1]) / 2.0f, -32760.0f, 32760.0f);
      w[f] = static_cast<int16_t>(std::nearbyint(m));
    }
  });
  const int64_t newLast = std::max(lengthFormula(doc, 1), frames - 1);
  finishInPlace(doc, words, frames, std::max<int64_t>(newLast, 0), 2 * frames, pace);
}

void monoToStereo16(Document& doc, platform::PacedYield& pace) {
  const int64_t samples = audioWordsOf(doc);
  const int64_t newLast = std::max(2 * doc.lastWord + 2, 2 * samples - 1);
  doc.samples.resize(newLast);
  int16_t* w = doc.samples.data();
  spreadBackwards(samples, pace, [&](int64_t p) { w[2 * p] = w[2 * p + 1] = w[p]; });
  doc.lastWord = newLast;
  if (doc.audioBytes > 0) doc.audioBytes = 4 * samples;
}

int meanOfBytes(int a, int b) {
  return static_cast<int>(std::nearbyint((a + b) / 2.0));
}

void stereoToMono8(Document& doc, platform::PacedYield& pace) {
  const int64_t words = audioWordsOf(doc);
  const int64_t frames = audioBytesOf(doc) / 2;
  unsigned char* b = bytesOf(doc);
  // Mono byte n is written at byte n, never after frame n's two bytes (2n, 2n + 1).
  platform::inPacedBlocks(frames, kBlock, pace, [&](int64_t begin, int64_t end) {
    for (int64_t n = begin; n < end; ++n)
      b[n] = static_cast<unsigned char>(meanOfBytes(b[2 * n], b[2 * n + 1]));
  });
  const int64_t outWords = (frames + 1) / 2;
  if (frames % 2 != 0) b[frames] = kSilentByte;
  const int64_t newLast = std::max(doc.lastWord / 2, outWords - 1);
  finishInPlace(doc, words, outWords, std::max<int64_t>(newLast, 0), frames, pace);
}

void monoToStereo8(Document& doc, platform::PacedYield& pace) {
  const int64_t samples = audioBytesOf(doc);
  const int64_t words = (samples + 1) / 2;
  const int64_t newLast = std::max(2 * doc.lastWord, 2 * words - 1);
  doc.samples.resize(newLast);
  int16_t* w = doc.samples.data();
  spreadBackwards(words, pace, [&](int64_t p) {
    const int16_t x = w[p];
    w[2 * p] = UnsignedToInteger(lowOf(x) * 257);
    w[2 * p + 1] = 2 * p + 1 < samples ? UnsignedToInteger(highOf(x) * 257) : int16_t{0};
  });
  doc.lastWord = newLast;
  if (doc.audioBytes > 0) doc.audioBytes = 2 * samples;
}

// 16-bit to 8-bit: the byte of each sample, two to a word (left or earlier sample low), in place.
void sixteenToEight(Document& doc, platform::PacedYield& pace) {
  const int64_t words = audioWordsOf(doc);
  const bool stereo = doc.channels == 2;
  // A mono document's odd last sample shares its word with silence.
  const int64_t outWords = stereo ? words / 2 : (words + 1) / 2;
  int16_t* w = doc.samples.data();
  platform::inPacedBlocks(outWords, kBlock, pace, [&](int64_t begin, int64_t end) {
    for (int64_t k = begin; k < end; ++k) {
      const int low = byteOfSample(w[2 * k]);
      const int high = 2 * k + 1 < words ? byteOfSample(w[2 * k + 1]) : kSilentByte;
      w[k] = joinBytes(high, low);
    }
  });
  const int64_t formula = stereo ? doc.lastWord / 2 : lengthFormula(doc, 0.5);
  doc.bitsPerSample = 8;
  finishInPlace(doc, words, outWords, std::max<int64_t>({formula, outWords - 1, 0}),
                stereo ? 2 * outWords : words, pace);
}

// 8-bit to 16-bit: each word's two bytes become two samples, spread from the end.
void eightToSixteen(Document& doc, platform::PacedYield& pace) {
  const bool stereo = doc.channels == 2;
  const int64_t bytes = audioBytesOf(doc);
  const int64_t words = stereo ? bytes / 2 : (bytes + 1) / 2;
  const int64_t formula = lengthFormula(doc, stereo ? 4 : 1);
  const int64_t newLast = std::max<int64_t>({formula, 2 * words - 1, 0});
  doc.samples.resize(newLast);
  int16_t* w = doc.samples.data();
  spreadBackwards(words, pace, [&](int64_t p) {
    // Only words of audio are spread: bytes 0 are full-scale samples like any other.
    const int16_t x = w[p];
    w[2 * p] = sampleOfByte(lowOf(x));
    w[2 * p + 1] = stereo || 2 * p + 1 < bytes ? sampleOfByte(highOf(x)) : int16_t{0};
  });
  doc.bitsPerSample = 16;
  doc.lastWord = newLast;
  if (doc.audioBytes > 0) doc.audioBytes = 2 * bytes;
}

void convertChannels(AppState& state, platform::Services& services, platform::PacedYield& pace) {
  Document& doc = state.doc;
  const bool sixteen = doc.bitsPerSample == 16;
  if ((!sixteen && doc.bitsPerSample != 8) || (doc.channels != 1 && doc.channels != 2)) return;
  if (doc.channels == 2) {
    document::withUndoSnapshot(state, services, "Undo Convert to Mono",
                               [&](const document::UndoSnapshot&) {
                                 sixteen ? stereoToMono16(doc, pace) : stereoToMono8(doc, pace);
                                 doc.channels = 1;
                                 state.texts.convChannel = "Convert Mono to Stereo";
                               });
  } else {
    document::withUndoSnapshot(state, services, "Undo Convert to Stereo",
                               [&](const document::UndoSnapshot&) {
                                 sixteen ? monoToStereo16(doc, pace) : monoToStereo8(doc, pace);
                                 doc.channels = 2;
                                 state.texts.convChannel = "Convert Stereo to Mono";
                               });
  }
}

void convertBits(AppState& state, platform::Services& services, platform::PacedYield& pace) {
  Document& doc = state.doc;
  const bool stereo = doc.channels == 2;
  if (doc.bitsPerSample == 16) {
    document::withUndoSnapshot(state, services,
                               stereo ? "Undo 16 to 8 Stereo" : "Undo Convert 16 to 8 mono",
                               [&](const document::UndoSnapshot&) { sixteenToEight(doc, pace); });
    state.texts.bitRate = "8 BITS";
    state.texts.convBits = "Convert 8 bit to 16 bit";
  } else if (doc.bitsPerSample == 8) {
    document::withUndoSnapshot(state, services,
                               stereo ? "Undo Convert 8 to 16 stereo" : "Undo Convert 8 to 16 mono",
                               [&](const document::UndoSnapshot&) { eightToSixteen(doc, pace); });
    state.texts.bitRate = "16 BITS";
    state.texts.convBits = "Convert 16 bit to 8 bit";
  }
}

bool rateRefused(const AppState& state) {
  return state.conversion.ticked == Conversion::Rate && state.doc.bitsPerSample != 8 &&
         !parseRate(state.conversion.convertRate);
}

}  // namespace

void clickOption(ConversionPanel& panel, Conversion option, bool ticked) {
  panel.ticked = ticked ? std::optional(option) : std::nullopt;
}

void openConversionPanel(AppState& state) {
  state.conversion.presentRate = std::to_string(state.doc.sampleRate);
}

std::optional<std::int32_t> parseRate(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value != std::floor(value) || value < kMinRate || value > kMaxRate) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

ConversionResult convertDocument(AppState& state, platform::Services& services) {
  Document& doc = state.doc;
  const std::optional<Conversion> option = state.conversion.ticked;
  platform::PacedYield pace(services.loop);
  ConversionResult result = ConversionResult::Done;
  try {
    if (option == Conversion::Swap) swapChannels(doc, pace);
    if (option == Conversion::Rate) {
      if (doc.bitsPerSample == 8) {
        services.prompts.message(kCannotConvert8Bit);
        result = ConversionResult::Refused;
      } else if (const auto rate = parseRate(state.conversion.convertRate)) {
        convertRate(state, *rate, pace);
      } else {
        services.prompts.message(kInvalidSettings);
        return ConversionResult::Refused;
      }
    }
    if (option == Conversion::Channels) convertChannels(state, services, pace);
    if (option == Conversion::Reverse)
      document::withUndoSnapshot(state, services, "Undo Reverse",
                                 [&](const document::UndoSnapshot&) { reverseFrames(doc, pace); });
    if (option == Conversion::Invert)
      document::withUndoSnapshot(state, services, "Undo Invert",
                                 [&](const document::UndoSnapshot&) { invert(doc, pace); });
    if (option == Conversion::Bits) convertBits(state, services, pace);
  } catch (const std::bad_alloc&) {
    // The store could not grow: the conversion stops, says so, and the final steps still run.
    document::sayOutOfMemory(services);
    result = ConversionResult::OutOfMemory;
  }
  state.texts.channels = doc.channels == 2 ? "Stereo" : "Mono";
  doc.modified = true;
  state.view.viewStart = 0;
  return result;
}

ConversionResult applyConversion(AppState& state, platform::Services& services) {
  if (rateRefused(state)) {
    services.prompts.message(kInvalidSettings);
    return ConversionResult::Refused;
  }
  const WaitPanelGuard frame = document::beginDocumentCommand(state, services);
  return convertDocument(state, services);
}

}  // namespace kelvora::dsp
