/*
 * Loads tracks for the mixer and mixes the selected ones into a new document. WAV and AIF files
 * are read through their own readers, and any other kind goes through the importer. A mix first
 * checks the sample rates and unticks empty rows. It then gathers one Input per track, each
 * sharing the track's words or its open file, and sizes the new store before the document is
 * touched. The scaled words are summed block by block into 32-bit sums, clamped, and the store is
 * then installed as an unnamed WAV. openMixer serves events until a mix sets editCommand to
 * "mixed".
 */
#include "mixer/mixer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/numeric.h"
#include "document/command_frame.h"
#include "fileio/aif_reader.h"
#include "fileio/commands.h"
#include "fileio/importer.h"
#include "fileio/wav_reader.h"
#include "platform/paced_yield.h"

namespace kelvora::mixer {

namespace {

// The mix's unit of work: sums holds one block, 2 × 4096 words.
constexpr std::int64_t kBlockFrames = 4096;
// Twips per level step and the knob's offset on its scale.
constexpr double kTwipsPerStep = 15;
// knobLeftTwips adds this offset to level × 15.
constexpr double kKnobOffset = 55;

// Adds round(level × word / 100) of `count` words (left/right pairs) to `sums`. Cloned for AVX2
// where the processor has it: the division is most of the mix's work.
KELVORA_AVX2_CLONE void addScaled(std::int32_t* __restrict sums,
                                  const std::int16_t* __restrict words, std::int64_t count,
                                  double left, double right) {
  // count is in words, so each step handles one left/right pair; callers always pass twice a frame
  // count.
  for (std::int64_t i = 0; i < count; i += 2) {
    // Level 50 with word 3 gives 1.5, which rounds to 2; with word 5 it gives 2.5, which also
    // rounds to 2 (half to even).
    sums[i] += static_cast<std::int32_t>(roundHalfEvenInline(left * words[i] / 100));
    sums[i + 1] += static_cast<std::int32_t>(roundHalfEvenInline(right * words[i + 1] / 100));
  }
}

// A level as the mix reads it from its label. The knobs give 0 to under 1510 / 15; a text beyond
// that is held to it, so that no sum can leave 32 bits.
double levelOf(const std::string& text) {
  // The cap is about 100.67; sixteen tracks at that level on full-scale words sum to about
  // 527,800, far inside 32 bits.
  return std::clamp(valueOfText(text), 0.0, 1510 / kTwipsPerStep);
}

// Frames a track read at mix time reads in one go: a whole number of mix blocks.
constexpr std::int64_t kReadFrames = 16 * kBlockFrames;

// One selected track as the mix reads it: either its words in memory or its open file with its
// layout.
struct Input {
  // A share of the track's words, or of its open file: a Load during the mix's yields cannot
  // free them.
  std::shared_ptr<const std::int16_t> words;
  std::shared_ptr<const fileio::ByteSource> source;
  fileio::PcmLayout pcm;
  std::int64_t frames;
  double level[2];
  std::vector<std::int16_t> read;  // frames readFrom.. of a track read at mix time
  std::int64_t readFrom = -1;

  // The words of frames begin.. (within one read of a track read at mix time).
  const std::int16_t* wordsFrom(std::int64_t begin) {
    // A track read at load keeps every word in memory, two words per frame.
    if (!source) return words.get() + 2 * begin;
    // Reads are aligned to multiples of kReadFrames, a whole number of blocks, so a block never
    // straddles two reads: begin 70000 reads from 65536.
    if (readFrom < 0 || begin < readFrom || begin >= readFrom + kReadFrames) {
      readFrom = begin - begin % kReadFrames;
      read.resize(static_cast<std::size_t>(2 * kReadFrames));
      // The last read may be short; the mix never asks for words at or past `frames`, so the rest
      // of the buffer goes unused.
      const std::int64_t n = std::min(kReadFrames, frames - readFrom);
      fileio::decodePcmWords(*source, pcm, static_cast<std::uint64_t>(2 * readFrom),
                             static_cast<std::size_t>(2 * n), read.data());
    }
    return read.data() + 2 * (begin - readFrom);
  }
};

}  // namespace

std::string Track::fileName() const {
  // With no '/', the whole path is the name.
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Track::lengthText() const {
  if (!loaded || sampleRate <= 0) return "0";
  // 110250 frames at 44100 Hz is 2.5 seconds, shown as "2".
  return std::to_string(roundToInt64(static_cast<double>(frames) / sampleRate));
}

std::string Track::rateText() const {
  return loaded ? std::to_string(sampleRate) : std::string();
}

bool dragKnob(Controls& controls, int row, Side side, double x) {
  const double twips = kTwipsPerStep * x;
  // Both bounds are strict: x = -0.2 is accepted and shown as level 0, while x = 1510/15 is
  // refused.
  if (!(twips > -5 && twips < 1510)) return false;
  RowControls& r = controls.at(static_cast<std::size_t>(row));
  const std::string text = formatNumber(std::max(x, 0.0));
  (side == Side::Left ? r.lMixVal : r.rMixVal) = text;
  if (r.locked) (side == Side::Left ? r.rMixVal : r.lMixVal) = text;
  return true;
}

double knobLeftTwips(const std::string& levelText) {
  // Level 100 puts the knob's edge at 1555 twips.
  return kTwipsPerStep * valueOfText(levelText) + kKnobOffset;
}

LoadOutcome loadTrack(Tracks& tracks, int k, platform::Services& services) {
  platform::FileDialog dialog{kTrackFilter, 1};
  const auto chosen = services.prompts.openFile(dialog);
  // A cancelled dialog or an empty name gives the default outcome: not loaded, no reason.
  if (!chosen || chosen->empty()) return {};
  return loadTrackFrom(tracks, k, services, *chosen);
}

namespace {

// A track of another format, through the importer: it must come out as stereo.
LoadOutcome importTrack(Tracks& tracks, int k, platform::Services& services,
                        const std::string& path) {
  fileio::FileSource src(path);
  // The track is built apart from the others and moved in only on success, so any failure leaves
  // track k as it was.
  Track loaded;
  fileio::Import imported;
  try {
    imported = fileio::importAudio(src, path, services.decoder, &loaded.words);
  } catch (const std::bad_alloc&) {
    services.prompts.message("There is not enough memory to open " + path + ".",
                             platform::Buttons::Ok, platform::Icon::Critical);
    // The reason is the system's text for ENOMEM.
    return {false, std::strerror(ENOMEM)};
  }
  if (!imported.ok()) {
    services.prompts.message(fileio::kNotAudioFile);
    // When the file never opened, the open failure is the reason instead of the importer's.
    return {false, src.isOpen() ? imported.reason : src.failure()};
  }
  if (imported.channels != 2) {
    services.prompts.message(kNot16BitStereo);
    return {false, imported.source.text() + ", mono"};
  }
  loaded.frames = imported.frames;
  loaded.sampleRate = static_cast<std::int32_t>(imported.sampleRate);
  loaded.path = path;
  loaded.loaded = true;
  tracks[k] = std::move(loaded);
  return {true, {}};
}

}  // namespace

LoadOutcome loadTrackFrom(Tracks& tracks, int k, platform::Services& services,
                          const std::string& path, TrackReading reading) {
  // Other kinds are decoded whole at their load, whatever the reading.
  if (!isSampleKind(fileKindOf(path))) return importTrack(tracks, k, services, path);
  // Shared, so an AtMix track can keep the file open after this returns.
  const auto file = std::make_shared<const fileio::FileSource>(path);
  const fileio::FileSource& src = *file;
  fileio::PcmLayout pcm;
  std::string error;
  std::string reason;
  if (fileKindOf(path) == "aif") {
    const fileio::AifInfo info = fileio::readAifInfo(src);
    pcm = info.pcm;
    error = info.error;
    reason = info.reason;
  } else {
    const fileio::WavInfo info = fileio::readWavInfo(src);
    pcm = info.pcm;
    error = info.error;
    reason = info.reason;
  }
  if (!error.empty()) {
    services.prompts.message(error);
    return {false, src.isOpen() ? reason : src.failure()};
  }
  const bool sixteenBit =
      pcm.encoding == fileio::Encoding::S16LE || pcm.encoding == fileio::Encoding::S16BE;
  if (!sixteenBit || pcm.channels != 2) {
    services.prompts.message(kNot16BitStereo);
    // The reason names what was found: the container size in bits and the channel count.
    return {false, std::to_string(fileio::containerBytes(pcm.encoding) * 8) + "-bit, " +
                       std::to_string(pcm.channels) + " channel(s)"};
  }

  Track loaded;
  try {
    const std::uint64_t bytes = fileio::decodedBytes(pcm);
    // Four bytes make one 16-bit stereo frame; a trailing partial frame is not counted, so 10
    // bytes give 2 frames.
    loaded.frames = static_cast<std::int64_t>(bytes / 4);
    if (reading == TrackReading::AtMix) {
      // Nothing is decoded now; Input::wordsFrom reads the file in blocks during the mix.
      loaded.source = file;
      loaded.pcm = pcm;
    } else if (bytes > 0) {
      const auto words = static_cast<std::int64_t>((bytes + 1) / 2);
      loaded.words.dimension(words - 1);
      loaded.words.prepareToFill(static_cast<std::size_t>(words));
      fileio::decodePcm(src, pcm, loaded.words.data());
    }
  } catch (const std::bad_alloc&) {
    services.prompts.message("There is not enough memory to open " + path + ".",
                             platform::Buttons::Ok, platform::Icon::Critical);
    return {false, std::strerror(ENOMEM)};
  }
  loaded.sampleRate = static_cast<std::int32_t>(pcm.sampleRate);
  loaded.path = path;
  loaded.loaded = true;
  tracks[k] = std::move(loaded);
  return {true, {}};
}

MixResult mix(AppState& state, platform::Services& services, const Tracks& tracks,
              Controls& controls) {
  std::int64_t longest = 0;
  std::int32_t rate = 0;
  bool refused = false;
  for (int k = 0; k < kTrackCount; ++k) {
    RowControls& row = controls[static_cast<std::size_t>(k)];
    if (!row.selected) continue;
    const Track& t = tracks[k];
    // A never-loaded row reads rate 0. Before any loaded row it is simply replaced by the next
    // row's rate, but after one it differs and refuses the mix.
    const std::int32_t trackRate = t.loaded ? t.sampleRate : 0;
    longest = std::max(longest, t.loaded ? t.frames : 0);
    if (rate == 0) {
      rate = trackRate;
    } else if (trackRate != rate) {
      services.prompts.message(kRatesDiffer);
      // The loop goes on, so every differing row shows its own message.
      refused = true;
    }
    // Empty rows are unticked even when the mix is then refused.
    if (!t.loaded || t.frames == 0) row.selected = false;
  }
  if (refused) return MixResult::Refused;

  std::vector<Input> inputs;
  for (int k = 0; k < kTrackCount; ++k) {
    const RowControls& row = controls[static_cast<std::size_t>(k)];
    if (!row.selected) continue;
    const Track& t = tracks[k];
    // Each Input takes its own share of the track's words or file, so they outlive a reload of the
    // track during the mix.
    inputs.push_back({.words = t.words.share(),
                      .source = t.source,
                      .pcm = t.pcm,
                      .frames = t.frames,
                      .level = {levelOf(row.lMixVal), levelOf(row.rMixVal)},
                      .read = {},
                      .readFrom = -1});
  }
  // Every selected row was unloaded or empty, and the loop above unticked each one.
  if (inputs.empty()) return MixResult::NothingSelected;

  // The guard is held until return, the out-of-memory return included.
  const WaitPanelGuard frame = document::beginDocumentCommand(state, services);
  // The new store is made before the document is touched, so a mix that does not fit leaves it.
  SampleStore store;
  try {
    // Two words per frame of the longest track.
    store.dimension(2 * longest);
    store.prepareToFill(static_cast<std::size_t>(2 * longest));
  } catch (const std::bad_alloc&) {
    services.prompts.message(kNoMemoryToMix, platform::Buttons::Ok, platform::Icon::Critical);
    return MixResult::OutOfMemory;
  }

  std::int16_t* out = store.data();
  std::vector<std::int32_t> sums(2 * kBlockFrames);
  platform::PacedYield pace(services.loop);
  platform::inPacedBlocks(longest, kBlockFrames, pace, [&](std::int64_t begin, std::int64_t end) {
    std::int32_t* acc = sums.data();
    // Only the part of the buffer this block uses is cleared.
    std::fill(acc, acc + 2 * (end - begin), 0);
    for (Input& in : inputs) {
      // A track that ends inside this block adds words only up to its end; past it the sums get
      // nothing from that track.
      const std::int64_t stop = std::min(end, in.frames);
      if (stop <= begin) continue;
      addScaled(acc, in.wordsFrom(begin), 2 * (stop - begin), in.level[0], in.level[1]);
    }
    std::int16_t* o = out + 2 * begin;
    // Two full-scale tracks at level 100 sum to 65534, which is written as 32766.
    for (std::int64_t i = 0; i < 2 * (end - begin); ++i)
      o[i] = static_cast<std::int16_t>(std::clamp(acc[i], -kMixLimit, kMixLimit));
  });

  Document& doc = state.doc;
  // The document changes only after the whole mix has been written, and the old overflow store is
  // dropped.
  doc.samples = std::move(store);
  doc.overflow = SampleStore();
  installNewDocument(doc,
                     {.channels = 2,
                      .sampleRate = rate,
                      .lastWord = 2 * longest,
                      .audioBytes = 4 * longest,
                      .dataBytes = 4 * longest,
                      .lengthSeconds = static_cast<float>(static_cast<double>(longest) / rate)});
  // A new, unnamed WAV document: Play and Save must not take it for the file it replaced.
  doc.fileKind = "wav";
  doc.filePath.clear();
  doc.sourceFile = "Untitled.wav";
  doc.docName = "untitled.wav";
  doc.resetTags();
  state.sel.clearMarks();
  state.texts.caption = nameCaption(doc.docName);
  showFormat(state);
  doc.modified = true;
  // openMixer's wait ends on this word.
  state.sel.editCommand = "mixed";
  return MixResult::Mixed;
}

void showMix(AppState& state) {
  showLength(state);
  // Playback starts again from the beginning of the mixed document.
  state.playback.playTicks = 0;
  resetView(state);
}

WindowOutcome openMixer(AppState& state, platform::Services& services, WaitableWindow& window) {
  fileio::saveChangesPrompt(state, services);
  // closeCancelled is set by the save-changes prompt when Cancel was chosen.
  if (state.doc.closeCancelled) return WindowOutcome::Cancelled;
  window.show();
  std::string& word = state.sel.editCommand;
  // Cleared so that only a command issued during this opening ends the wait.
  word.clear();
  while (word.empty() && window.isOpen()) services.loop.waitForEvents();
  if (word != "mixed") return WindowOutcome::Closed;
  showMix(state);
  return WindowOutcome::Mixed;
}

}  // namespace kelvora::mixer
