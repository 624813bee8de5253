#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "core/numeric.h"
#include "document/command_frame.h"
#include "fileio/aif_reader.h"
#include "fileio/commands.h"
#include "fileio/importer.h"
#include "fileio/wav_reader.h"
#include "platform/paced_yield.h"

namespace kelvora::fileio {

namespace {

using platform::Answer;
using platform::Buttons;

// Whether a load reads the sample data or stops after the header and chunks.
enum class Samples { Read, Skip };

int filterIndexFor(const std::string& kind) {
  if (kind == "wav") return 1;
  if (kind == "aif") return 2;
  if (kind == "mp3") return 3;
  if (kind == "cda") return 4;
  if (kind == "wma") return 5;
  return 0;
}

void setSeekTooltips(AppState& state) {
  state.texts.prevTip0 = state.texts.prevTip1 = "Rewind";
  state.texts.nextTip = "Fast Forward";
}

// The first 500 bytes of the file, zeros past its end. The running index leaves `lastWord` at
// 500, the bound a failed load dimensions the store with.
void readHeaderBytes(Document& doc, const ByteSource& src) {
  std::uint8_t head[500] = {};
  src.read(0, head, sizeof head);
  std::copy(head, head + 500, doc.headerBytes.begin());
  doc.lastWord = 500;
}

// The store for a loaded file: 0..lastWord, the decoded audio from word 0. It is read block by
// block straight into the store (by two threads where no conversion is needed), each block's
// pages made resident in one step before it is read, with the window served between blocks.
void fillStore(Document& doc, const ByteSource& src, const PcmLayout& pcm,
               platform::EventLoop& loop) {
  doc.samples.dimension(doc.lastWord);
  platform::PacedYield pace(loop);
  const auto prepare = [&samples = doc.samples](std::uint64_t from, std::uint64_t to) {
    const std::uint64_t first = from / 2;
    samples.prepareToFill(static_cast<std::size_t>((to + 1) / 2 - first),
                          static_cast<std::size_t>(first));
  };
  doc.audioBytes = static_cast<std::int64_t>(
      decodePcmOnTwoThreads(src, pcm, doc.samples.data(), prepare, [&pace] { pace(); }));
}

// The copy buffer may hold data from the previous document; the user decides whether it stays.
void askToKeepCopyBuffer(AppState& state, platform::Services& services) {
  if (state.sel.selLength <= 10) return;
  const Answer a =
      services.prompts.message("You have data saved in the copy buffer. Do you want to keep this?",
                               Buttons::YesNo, platform::Icon::None, "Keep buffer data?");
  if (a != Answer::Yes) {
    state.copy.empty();
    state.sel.selLength = 0;
  }
}

// After a successful load: name, caption, format labels and a fresh view.
void finishLoad(AppState& state) {
  Document& doc = state.doc;
  setDocNameFromPath(doc);
  state.texts.caption = fileCaption(doc.filePath);
  showFormat(state);
  resetView(state);
}

// What the file held before the store's conversion.
void noteContents(FileContents& held, Encoding encoding, int channels) {
  held.bits = containerBytes(encoding) * 8;
  held.floatSamples = encoding == Encoding::F32LE || encoding == Encoding::F32BE ||
                      encoding == Encoding::F64LE || encoding == Encoding::F64BE;
  held.channels = channels;
}

// Where an imported file's tags go: the four the document shows, the track, and the comment and
// date as the INFO tags a WAV save writes back.
void takeTags(Document& doc, const ImportedTags& tags) {
  if (tags.artist) doc.tagArtist = *tags.artist;
  if (tags.title) doc.tagTitle = *tags.title;
  if (tags.album) doc.tagAlbum = *tags.album;
  if (tags.genre) doc.tagGenre = *tags.genre;
  if (tags.track) doc.tagTrack = *tags.track;
  doc.otherTags.clear();
  if (tags.comment) doc.otherTags.push_back({"ICMT", *tags.comment + '\0'});
  if (tags.date) doc.otherTags.push_back({"ICRD", *tags.date + '\0'});
}

// A file of any format through the importer. The document it makes is a 16-bit WAV document in
// all but its name, so every command treats it as one. False with `outcome.reason` set when the
// file cannot be imported; nothing is shown then (the caller says which message).
bool loadImported(AppState& state, platform::Services& services, Samples samples,
                  OpenOutcome& outcome) {
  Document& doc = state.doc;
  FileSource src(doc.filePath);
  if (!src.isOpen()) {
    outcome.reason = src.failure();
    return false;
  }
  platform::PacedYield pace(services.loop);
  const Import imported =
      importAudio(src, doc.filePath, services.decoder,
                  samples == Samples::Read ? &doc.samples : nullptr, [&pace] { pace(); });
  if (!imported.ok()) {
    outcome.reason = imported.reason;
    if (samples == Samples::Read) doc.samples.dimension(1);
    return false;
  }
  setSeekTooltips(state);
  if (samples == Samples::Read) askToKeepCopyBuffer(state, services);
  const SourceFormat& source = imported.source;
  const std::int64_t bytes = imported.frames * imported.channels * 2;
  doc.fileKind = "wav";
  doc.bitsPerSample = 16;
  doc.channels = imported.channels;
  doc.sampleRate = static_cast<std::int32_t>(imported.sampleRate);
  doc.lastWord = bytes;
  doc.dataBytes = bytes;
  doc.audioBytes = samples == Samples::Read ? bytes : 0;
  if (samples == Samples::Read) doc.samples.resize(doc.lastWord);
  doc.lengthTicks = static_cast<float>(static_cast<double>(imported.frames) / doc.sampleRate);
  doc.lengthSeconds = doc.lengthTicks;
  takeTags(doc, imported.tags);
  doc.sourceFormat = source.text();
  doc.sourceRicher = source.lossy || source.bits > 16 || source.floatSamples || source.channels > 2;
  outcome.held.bits = std::max(source.bits, 16);
  outcome.held.floatSamples = source.floatSamples;
  outcome.held.channels = source.channels;
  outcome.held.lossy = source.lossy;
  const ImportedTags& t = imported.tags;
  outcome.held.tagged = t.title || t.artist || t.album || t.genre || t.comment || t.date || t.track;

  state.texts.sampRate = std::to_string(doc.sampleRate);
  showLength(state);
  state.playback.playTicks = 0;
  doc.largeFile = doc.dataBytes > 67'000'000;
  finishLoad(state);
  if (!imported.notice.empty() && samples == Samples::Read)
    services.prompts.message(imported.notice, Buttons::Ok, platform::Icon::Information);
  return true;
}

// A WAV or AIF the native reader refused for its format is tried with the importer; only when
// that fails too the reader's message is shown, with both reasons.
bool importInstead(AppState& state, platform::Services& services, Samples samples,
                   const std::string& message, const std::string& reason, OpenOutcome& outcome) {
  if (loadImported(state, services, samples, outcome)) return true;
  services.prompts.message(message);
  outcome.reason = reason + (outcome.reason.empty() ? "" : ". " + outcome.reason);
  return false;
}

bool loadWav(AppState& state, platform::Services& services, Samples samples, OpenOutcome& outcome) {
  Document& doc = state.doc;
  setSeekTooltips(state);
  FileSource src(doc.filePath);
  readHeaderBytes(doc, src);

  const WavInfo info = readWavInfo(src);
  if (!info.ok()) {
    if (src.isOpen() && src.size() > 0)
      return importInstead(state, services, samples, info.error, info.reason, outcome);
    services.prompts.message(info.error);
    outcome.reason = src.isOpen() ? info.reason : src.failure();
    return false;
  }
  if (samples == Samples::Read) askToKeepCopyBuffer(state, services);

  const std::uint64_t decoded = decodedBytes(info.pcm);
  // A converted file counts as the 16-bit file it becomes.
  const auto shrink = static_cast<std::int64_t>(info.pcm.dataBytes - decoded);
  doc.dataBytes =
      static_cast<std::int64_t>(info.riffEnd) - shrink - (info.headerKind == "fmt" ? 52 : 0);
  doc.lastWord = static_cast<std::int64_t>(decoded);
  doc.bitsPerSample = storeBits(info.pcm.encoding);
  doc.channels = info.pcm.channels;
  doc.sampleRate = static_cast<std::int32_t>(info.pcm.sampleRate);
  if (info.tags.artist) doc.tagArtist = *info.tags.artist;
  if (info.tags.title) doc.tagTitle = *info.tags.title;
  if (info.tags.album) doc.tagAlbum = *info.tags.album;
  if (info.tags.genre) doc.tagGenre = *info.tags.genre;
  if (info.tags.track) doc.tagTrack = *info.tags.track;
  doc.otherTags = info.tags.others;
  noteContents(outcome.held, info.pcm.encoding, info.pcm.channels);
  outcome.held.tagged = info.tags.artist || info.tags.title || info.tags.album || info.tags.genre ||
                        info.tags.track || !info.tags.others.empty();
  outcome.held.skippedChunks = info.skippedChunks;

  const std::int64_t samplesPerChannelTimes2 = (doc.lastWord * 2) / doc.channels;
  doc.lengthTicks = static_cast<float>(static_cast<double>(samplesPerChannelTimes2) /
                                       doc.sampleRate / (info.rawBits / 4));
  doc.lengthSeconds = doc.lengthTicks;
  state.texts.sampRate = std::to_string(doc.sampleRate);
  showLength(state);
  state.playback.playTicks = 0;

  doc.largeFile = doc.dataBytes > 67'000'000;
  if (samples == Samples::Read) fillStore(doc, src, info.pcm, services.loop);
  finishLoad(state);
  return true;
}

bool loadAif(AppState& state, platform::Services& services, Samples samples, OpenOutcome& outcome) {
  Document& doc = state.doc;
  setSeekTooltips(state);
  FileSource src(doc.filePath);
  readHeaderBytes(doc, src);

  const AifInfo info = readAifInfo(src);
  if (!info.ok()) {
    if (src.isOpen() && src.size() > 0)
      return importInstead(state, services, samples, info.error, info.reason, outcome);
    services.prompts.message(info.error);
    outcome.reason = src.isOpen() ? info.reason : src.failure();
    return false;
  }
  noteContents(outcome.held, info.pcm.encoding, info.pcm.channels);
  outcome.held.skippedChunks = info.skippedChunks;

  const auto decoded = static_cast<std::int64_t>(decodedBytes(info.pcm));
  // The size of an SSND chunk holding the decoded data, less 44.
  doc.dataBytes = decoded + info.ssndOffset + 8 + 8 - 52;
  doc.bitsPerSample = storeBits(info.pcm.encoding);
  doc.channels = info.pcm.channels;
  const double rate = static_cast<double>(info.pcm.sampleRate);
  double ticks = std::max<double>(static_cast<double>(doc.dataBytes - 32), 0.0) / rate /
                 (doc.bitsPerSample / 8);
  if (doc.channels == 2) ticks /= 2;
  doc.lengthTicks = static_cast<float>(ticks);
  doc.sampleRate = static_cast<std::int32_t>(info.pcm.sampleRate);
  doc.lengthSeconds = doc.lengthTicks;
  state.texts.sampRate = std::to_string(doc.sampleRate);
  showLength(state);
  state.playback.playTicks = 0;

  // round(dataBytes / 2) words fall short of the audio; the store grows to hold all of it.
  const std::int64_t audioWords = (decoded + 1) / 2;
  doc.lastWord = std::max<std::int64_t>({roundToInt64(doc.dataBytes / 2.0), audioWords - 1, 0});
  if (samples == Samples::Read) fillStore(doc, src, info.pcm, services.loop);
  finishLoad(state);
  return true;
}

// The file's identity in the document before a load: Open's steps that come before the parsing.
void nameTheFile(Document& doc, const std::string& path) {
  doc.filePath = path;
  doc.fileKind = fileKindOf(path);
  doc.resetTags();
  doc.sourceFile = path;
  doc.sourceFormat.clear();
  doc.sourceRicher = false;
}

OpenResult loadByKind(AppState& state, platform::Services& services, Samples samples, OpenMode mode,
                      OpenOutcome& outcome, MediaOpener openMedia) {
  const std::string kind = state.doc.fileKind;
  if (isSampleKind(kind)) {
    const bool loaded = kind == "wav" ? loadWav(state, services, samples, outcome)
                                      : loadAif(state, services, samples, outcome);
    return loaded ? OpenResult::Loaded : OpenResult::Failed;
  }
  if (isImportKind(kind) || (mode == OpenMode::ForEditing && kind != "cda")) {
    if (loadImported(state, services, samples, outcome)) return OpenResult::Loaded;
    services.prompts.message(kNotAudioFile);
    state.doc.fileKind.clear();
    return OpenResult::Failed;
  }
  if (kind == "cda") {
    state.texts.prevTip0 = "Previos Track";
    state.texts.prevTip1 = "Previous Track";
    state.texts.nextTip = "Next Track";
  } else if (kind == "wma") {
    setSeekTooltips(state);
  }
  OpenResult result = OpenResult::NotDecoded;
  if (samples == Samples::Read && openMedia != nullptr && services.media != nullptr &&
      isMediaKind(kind))
    result = openMedia(state, services, outcome);
  // Nothing is ready to play, so Play, Pause and Stop leave the media layer alone rather than
  // report a device that is not open.
  if (result == OpenResult::Failed) state.doc.fileKind.clear();
  return result;
}

}  // namespace

OpenOutcome open(AppState& state, platform::Services& services, MediaOpener openMedia,
                 OpenMode mode) {
  Document& doc = state.doc;
  saveChangesPrompt(state, services);

  if (!doc.pendingPath.empty()) {
    doc.filePath = doc.pendingPath;
  } else {
    platform::FileDialog dialog{kOpenFilter, state.fileDialogFilterIndex};
    dialog.folder = documentFolder(doc);
    dialog.recent = state.recentFiles;
    if (const int index = filterIndexFor(doc.fileKind); index != 0) dialog.filterIndex = index;
    const auto chosen = services.prompts.openFile(dialog);
    state.fileDialogFilterIndex = dialog.filterIndex;
    // Nothing is replaced, so the document keeps its modified mark and is still asked about.
    if (!chosen || chosen->empty()) return {OpenResult::Cancelled, "", {}};
    doc.filePath = *chosen;
  }

  // Play stops only once there is a file to replace the document with, and while `fileKind`
  // still names what sounds: Stop of the new kind would leave an MP3 or a CD playing, and send
  // a CD's commands before its device is open.
  const WaitPanelGuard frame = document::beginDocumentCommand(state, services);

  doc.pendingPath.clear();
  doc.largeFile = false;
  OpenOutcome outcome;
  OpenResult& result = outcome.result;
  try {
    erase(doc);
    state.sel.clearMarks();
    doc.samples.dimension(1);  // lastWord stays 10 until a loader sets it
    doc.audioBytes = 0;
    nameTheFile(doc, doc.filePath);

    result = loadByKind(state, services, Samples::Read, mode, outcome, openMedia);
    services.loop.yield();
    state.texts.duration = durationText(doc.lengthSeconds);
    if (result == OpenResult::Failed) doc.samples.dimension(doc.lastWord);
  } catch (const std::bad_alloc&) {
    doc.samples.dimension(0);
    doc.lastWord = 0;
    doc.audioBytes = 0;
    services.prompts.message("There is not enough memory to open " + doc.filePath + ".",
                             Buttons::Ok, platform::Icon::Critical);
    result = OpenResult::Failed;
    outcome.reason = std::strerror(ENOMEM);
  }
  doc.modified = false;
  if (result == OpenResult::Loaded ||
      (result == OpenResult::NotDecoded && isMediaKind(doc.fileKind)))
    rememberOpened(state, doc.filePath);
  return outcome;
}

OpenOutcome open(AppState& state, platform::Services& services, OpenMode mode) {
  return open(state, services, nullptr, mode);
}

OpenOutcome inspect(AppState& state, platform::Services& services, const std::string& path,
                    OpenMode mode) {
  nameTheFile(state.doc, path);
  OpenOutcome outcome;
  outcome.result = loadByKind(state, services, Samples::Skip, mode, outcome, nullptr);
  state.texts.duration = durationText(state.doc.lengthSeconds);
  return outcome;
}

}  // namespace kelvora::fileio
