#include "fileio/exporters.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "fileio/atomic_file.h"
#include "fileio/writers.h"

namespace kelvora::fileio {

bool isExportKind(const std::string& kind) {
  return kind == "flac" || kind == "mp3" || kind == "ogg";
}

bool isLossyKind(const std::string& kind) {
  return kind == "mp3" || kind == "ogg" || kind == "oga" || kind == "opus" || kind == "m4a" ||
         kind == "wma";
}

namespace {

int sndfileFormat(const Document& doc, const std::string& kind) {
  if (kind == "flac")
    return SF_FORMAT_FLAC | (doc.bitsPerSample == 8 ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_16);
  if (kind == "mp3") return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
}

// The new file as libsndfile writes it: positioned writes into the atomic file, which also
// serve its going back to finish a header (FLAC's stream info, the LAME tag of an MP3).
struct Sink {
  AtomicFile* file;
  sf_count_t pos = 0;
  sf_count_t length = 0;
};

sf_count_t sinkLength(void* user) {
  return static_cast<Sink*>(user)->length;
}
sf_count_t sinkSeek(sf_count_t offset, int whence, void* user) {
  auto* s = static_cast<Sink*>(user);
  const sf_count_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->length : 0;
  s->pos = std::max<sf_count_t>(0, base + offset);
  return s->pos;
}
sf_count_t sinkRead(void*, sf_count_t, void*) {
  return 0;
}
sf_count_t sinkWrite(const void* ptr, sf_count_t count, void* user) {
  auto* s = static_cast<Sink*>(user);
  if (count <= 0) return 0;
  if (!s->file->writeAt(static_cast<std::uint64_t>(s->pos), ptr, static_cast<std::size_t>(count)))
    return 0;
  s->pos += count;
  s->length = std::max(s->length, s->pos);
  return count;
}
sf_count_t sinkTell(void* user) {
  return static_cast<Sink*>(user)->pos;
}

// A tag's text, or nothing for the placeholder a document has when no file gave it one (the
// default track too, as the WAV writer leaves it out).
const char* tagText(const std::string& text) {
  return text.empty() || text == "Unknown" ? nullptr : text.c_str();
}

// An INFO tag's text: its body up to the first zero byte.
std::string infoText(const Document& doc, const char* id) {
  for (const InfoTag& tag : doc.otherTags)
    if (tag.id == id) return tag.body.substr(0, tag.body.find('\0'));
  return "";
}

void setTags(SNDFILE* file, const Document& doc) {
  const std::string comment = infoText(doc, "ICMT");
  const std::string date = infoText(doc, "ICRD");
  const std::pair<int, const char*> tags[] = {
      {SF_STR_TITLE, tagText(doc.tagTitle)},
      {SF_STR_ARTIST, tagText(doc.tagArtist)},
      {SF_STR_ALBUM, tagText(doc.tagAlbum)},
      {SF_STR_GENRE, tagText(doc.tagGenre)},
      {SF_STR_COMMENT, tagText(comment)},
      {SF_STR_DATE, tagText(date)},
      {SF_STR_TRACKNUMBER, doc.tagTrack == Document().tagTrack ? nullptr : tagText(doc.tagTrack)},
  };
  for (const auto& [id, text] : tags)
    if (text) sf_set_string(file, id, text);
}

// One block of the document's frames as 16-bit values (an 8-bit document's unsigned bytes
// widened).
void blockOf(const Document& doc, std::uint64_t first, std::size_t frames,
             std::vector<short>& out) {
  const auto n = frames * static_cast<std::size_t>(doc.channels);
  const std::uint64_t at = first * static_cast<unsigned>(doc.channels);
  out.resize(n);
  if (doc.bitsPerSample != 8) {
    std::copy_n(doc.samples.data() + at, n, out.begin());
    return;
  }
  const auto* in = reinterpret_cast<const std::uint8_t*>(doc.samples.data());
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<short>((in[at + i] - 128) * 256);
}

// The document's frames, in blocks. FLAC takes the 16-bit values as they are; the lossy encoders
// take them as float: libsndfile 1.2.0 hands 16-bit input to LAME at the wrong scale (full-scale
// clipping).
bool writeFrames(SNDFILE* file, const Document& doc, bool asFloat) {
  const std::uint64_t frames = audioExtent(doc) / static_cast<unsigned>(doc.bytesPerFrame());
  constexpr std::size_t kBlock = 1 << 14;
  std::vector<short> block;
  std::vector<float> floats;
  for (std::uint64_t done = 0; done < frames;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, frames - done));
    blockOf(doc, done, n, block);
    sf_count_t wrote = 0;
    if (asFloat) {
      floats.resize(block.size());
      std::transform(block.begin(), block.end(), floats.begin(),
                     [](short v) { return static_cast<float>(v) / 32768.0f; });
      wrote = sf_writef_float(file, floats.data(), static_cast<sf_count_t>(n));
    } else {
      wrote = sf_writef_short(file, block.data(), static_cast<sf_count_t>(n));
    }
    if (wrote != static_cast<sf_count_t>(n)) return false;
    done += n;
  }
  return true;
}

}  // namespace

std::string exportProblem(const Document& doc, const std::string& kind) {
  SF_INFO info{};
  info.channels = doc.channels;
  info.samplerate = doc.sampleRate;
  info.format = sndfileFormat(doc, kind);
  if (kind == "mp3" && (doc.sampleRate < 8000 || doc.sampleRate > 48000))
    return "MP3 files hold sample rates from 8000 to 48000 Hz, not " +
           std::to_string(doc.sampleRate) + " Hz";
  if (doc.channels < 1 || doc.channels > 2 || doc.sampleRate <= 0 || !sf_format_check(&info))
    return "A " + std::to_string(doc.sampleRate) + " Hz " + std::to_string(doc.bitsPerSample) +
           "-bit document cannot be saved as " + kind;
  return "";
}

bool writeExport(const Document& doc, const std::string& path, const std::string& kind,
                 int mp3Quality, std::string& error, platform::EventLoop& loop) {
  error = exportProblem(doc, kind);
  if (!error.empty()) return false;
  AtomicFile atomic(path);
  Sink sink{&atomic};
  SF_VIRTUAL_IO io{sinkLength, sinkSeek, sinkRead, sinkWrite, sinkTell};
  SF_INFO info{};
  info.channels = doc.channels;
  info.samplerate = doc.sampleRate;
  info.format = sndfileFormat(doc, kind);
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
  if (!file) {
    error = atomic.error().empty() ? sf_strerror(nullptr) : atomic.error();
    return false;
  }
  if (kind == "flac") {
    double level = 5.0 / 8.0;  // libsndfile spreads FLAC's levels 0..8 over 0..1
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
  } else if (kind == "mp3") {
    int mode = SF_BITRATE_MODE_VARIABLE;
    sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    double level = std::clamp(mp3Quality, 0, 9) / 10.0;  // LAME's V0..V9
    sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
  }
  setTags(file, doc);
  bool ok = writeFrames(file, doc, kind != "flac");
  if (!ok) error = atomic.error().empty() ? sf_strerror(file) : atomic.error();
  if (sf_close(file) != 0 && ok) {
    ok = false;
    error = atomic.error().empty() ? "The encoder could not finish the file" : atomic.error();
  }
  if (ok && !atomic.error().empty()) {
    ok = false;
    error = atomic.error();
  }
  if (!ok) return false;
  if (!atomic.sync()) {
    error = atomic.error();
    return false;
  }
  loop.yield();
  if (!atomic.commit()) {
    error = atomic.error();
    return false;
  }
  return true;
}

}  // namespace kelvora::fileio
