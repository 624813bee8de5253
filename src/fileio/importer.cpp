/*
 * Decodes an audio file through libsndfile, or failing that through the platform decoder, into a
 * SampleStore as 16-bit mono or stereo words. importAudio tries importWithSndfile first and hands
 * the file to the fallback decoder only when libsndfile could not open it. Both paths report the
 * source format, tags and problems in one Import and push samples through a StoreWriter, which
 * sizes the store, converts or downmixes each block and trims the store to the decoded length in
 * finish(). The `between` callback runs after every block on either path.
 */
#include "fileio/importer.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace kelvora::fileio {

using platform::ChannelPosition;
using platform::TagName;

bool isImportKind(const std::string& kind) {
  // A fixed list, so an unlisted kind such as "mp3" or "wav" gives false.
  static constexpr const char* kKinds[] = {"flac", "ogg", "oga", "opus",
                                           "m4a",  "caf", "w64", "rf64"};
  return std::any_of(std::begin(kKinds), std::end(kKinds),
                     [&](const char* k) { return kind == k; });
}

std::string SourceFormat::text() const {
  // An empty encoding adds nothing, so a lossy source reads "Ogg Vorbis 44100 Hz" with a single
  // space.
  return name + (encoding.empty() ? "" : " " + encoding) + " " + std::to_string(sampleRate) + " Hz";
}

namespace {

// --- Converting decoded frames into the store -----------------------------------------------

// The gain of each file channel in the left and right output.
struct Gains {
  double left = 0;
  double right = 0;
};

// 1/sqrt(2): half the power, so a channel split evenly over left and right keeps its loudness.
constexpr double kMinus3dB = 0.70710678118654752;

// Positions not listed here, including Lfe, Other and Unknown, get zero gain through the default
// case.
Gains gainsOf(ChannelPosition p) {
  switch (p) {
    case ChannelPosition::FrontLeft:
    case ChannelPosition::FrontLeftOfCenter:
      return {1, 0};
    case ChannelPosition::FrontRight:
    case ChannelPosition::FrontRightOfCenter:
      return {0, 1};
    case ChannelPosition::FrontCenter:
    case ChannelPosition::Mono:
      return {kMinus3dB, kMinus3dB};
    case ChannelPosition::RearLeft:
    case ChannelPosition::SideLeft:
      return {kMinus3dB, 0};
    case ChannelPosition::RearRight:
    case ChannelPosition::SideRight:
      return {0, kMinus3dB};
    case ChannelPosition::RearCenter:
      return {0.5, 0.5};
    default:  // the LFE and positions no stereo mix uses
      return {0, 0};
  }
}

// The stereo mix of more than two channels: the standard downmix (front at unity, centre and
// surrounds at -3 dB, the LFE left out) when every channel's position is known and the front
// pair is there, else channels 1 and 2 alone. The gains are scaled so that the larger of the two
// sums is 1: a full-scale file mixes to full scale at most and never clips.
std::vector<Gains> downmixGains(int channels, const std::vector<ChannelPosition>& positions) {
  std::vector<Gains> gains(static_cast<std::size_t>(channels));
  // A missing or Unknown position, a map of the wrong length, or a front pair that is missing or
  // doubled all select the fallback below.
  const bool known =
      static_cast<int>(positions.size()) == channels &&
      std::none_of(positions.begin(), positions.end(),
                   [](ChannelPosition p) { return p == ChannelPosition::Unknown; }) &&
      std::count(positions.begin(), positions.end(), ChannelPosition::FrontLeft) == 1 &&
      std::count(positions.begin(), positions.end(), ChannelPosition::FrontRight) == 1;
  if (!known) {
    // The fallback drops every channel past the second; it takes only the first two, so `channels`
    // must be at least 2.
    gains[0] = {1, 0};
    gains[1] = {0, 1};
    return gains;
  }
  double sumLeft = 0, sumRight = 0;
  for (int c = 0; c < channels; ++c) {
    gains[c] = gainsOf(positions[c]);
    sumLeft += gains[c].left;
    sumRight += gains[c].right;
  }
  // For 5.1 (L, R, C, LFE, Ls, Rs) the left sum is 1 + 0.707 + 0.707 = 2.414, so scale is 0.414:
  // front left ends at 0.414 and centre at 0.293. The 1.0 floor means gains are never raised above
  // their table values.
  const double scale = 1.0 / std::max({sumLeft, sumRight, 1.0});
  for (auto& g : gains) g = {g.left * scale, g.right * scale};
  return gains;
}

std::int16_t toWord(double fullScale) {
  // Full scale maps to 32768, so +1.0 clamps to 32767 while -1.0 gives -32768 exactly.
  const double v = fullScale * 32768.0;
  if (!(v == v)) return 0;  // NaN
  // nearbyint follows the current rounding mode; in the default mode 2.5 becomes 2 and 3.5 becomes
  // 4.
  return static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
}

// Receives decoded frames of any channel count and appends them to the store as 16-bit mono or
// stereo words; without a store it only counts them.
class StoreWriter {
 public:
  StoreWriter(SampleStore* store, int channels, const std::vector<ChannelPosition>& positions,
              std::int64_t expectedFrames)
      : store_(store), in_(channels), out_(channels == 1 ? 1 : 2) {
    if (channels > 2) gains_ = downmixGains(channels, positions);
    if (store_) {
      // The header's frame count is only a first size, capped at 2^28 frames; a zero or negative
      // count still dimensions one word. The argument is the last word's index, hence the -1.
      const std::int64_t hint = std::clamp<std::int64_t>(expectedFrames, 0, std::int64_t{1} << 28);
      store_->dimension(std::max<std::int64_t>(hint * out_, 1) - 1);
    }
  }

  int outChannels() const { return out_; }
  std::int64_t frames() const { return frames_; }

  // Room for `count` more frames in the store, where a decoder that gives the store's own 16-bit
  // mono or stereo words writes them; commit() counts those it wrote.
  std::int16_t* reserve(std::size_t count) {
    // Only called with a store. Growth is at least half the current size, so a store of 1000 words
    // needing 1200 grows to 1500, keeping repeated blocks from resizing each time.
    const std::int64_t need = (frames_ + static_cast<std::int64_t>(count)) * out_;
    if (need > static_cast<std::int64_t>(store_->size()))
      store_->resize(std::max(need, static_cast<std::int64_t>(store_->size()) * 3 / 2) - 1);
    // Callers must write into the returned space before the next reserve, which can move the data.
    return store_->data() + frames_ * out_;
  }
  void commit(std::size_t count) { frames_ += static_cast<std::int64_t>(count); }

  template <class Sample>
  void append(const Sample* in, std::size_t count) {
    if (store_) {
      std::int16_t* dst = reserve(count);
      if (gains_.empty()) {
        // With no gains (one or two channels) in_ equals out_, so the interleaved values are
        // copied one for one.
        for (std::size_t i = 0; i < count * static_cast<std::size_t>(out_); ++i)
          dst[i] = toWord(static_cast<double>(in[i]));
      } else {
        for (std::size_t f = 0; f < count; ++f) {
          const Sample* frame = in + f * static_cast<std::size_t>(in_);
          double l = 0, r = 0;
          for (int c = 0; c < in_; ++c) {
            l += gains_[c].left * static_cast<double>(frame[c]);
            r += gains_[c].right * static_cast<double>(frame[c]);
          }
          dst[2 * f] = toWord(l);
          dst[2 * f + 1] = toWord(r);
        }
      }
    }
    // Counted even without a store, so a header-only run still learns how many frames passed
    // through.
    frames_ += static_cast<std::int64_t>(count);
  }

  // The store holds exactly the decoded words.
  void finish() {
    // Drops the spare room the growth in reserve left; an empty decode still leaves one word.
    if (store_) store_->resize(std::max<std::int64_t>(frames_ * out_, 1) - 1);
  }

 private:
  SampleStore* store_;
  int in_;
  int out_;
  std::vector<Gains> gains_;
  std::int64_t frames_ = 0;
};

std::string rateProblem(long rate) {
  // Both bounds are inclusive.
  if (rate >= kImportMinRate && rate <= kImportMaxRate) return "";
  return "The sample rate of " + std::to_string(rate) + " Hz is outside " +
         std::to_string(kImportMinRate) + " to " + std::to_string(kImportMaxRate) + " Hz";
}

void noteChannels(Import& result) {
  // Only a real downmix is announced; mono and stereo leave the notice empty.
  if (result.source.channels > 2)
    result.notice = "Mixed " + std::to_string(result.source.channels) + " channels down to stereo";
}

// --- libsndfile ---------------------------------------------------------------------------------

struct Cursor {
  // The read position libsndfile's virtual I/O moves over the byte source.
  const ByteSource* src;
  sf_count_t pos = 0;
};

sf_count_t vioLength(void* user) {
  return static_cast<sf_count_t>(static_cast<Cursor*>(user)->src->size());
}
// A seek before the start lands at 0; a seek past the end is kept and left to the read to handle.
sf_count_t vioSeek(sf_count_t offset, int whence, void* user) {
  auto* c = static_cast<Cursor*>(user);
  const auto size = static_cast<sf_count_t>(c->src->size());
  const sf_count_t base = whence == SEEK_CUR ? c->pos : whence == SEEK_END ? size : 0;
  c->pos = std::max<sf_count_t>(0, base + offset);
  return c->pos;
}
sf_count_t vioRead(void* ptr, sf_count_t count, void* user) {
  auto* c = static_cast<Cursor*>(user);
  if (count <= 0) return 0;
  // Advances only by the bytes the source actually returned, so a short read at the end is
  // reported as short.
  const std::size_t got =
      c->src->read(static_cast<std::uint64_t>(c->pos), ptr, static_cast<std::size_t>(count));
  c->pos += static_cast<sf_count_t>(got);
  return static_cast<sf_count_t>(got);
}
// The source is read-only; every write reports nothing written.
sf_count_t vioWrite(const void*, sf_count_t, void*) {
  return 0;
}
sf_count_t vioTell(void* user) {
  return static_cast<Cursor*>(user)->pos;
}

// Lets unique_ptr close the SNDFILE on every return path of importWithSndfile.
struct CloseSndfile {
  void operator()(SNDFILE* f) const { sf_close(f); }
};

// The container's name and what its samples are.
void describe(int format, SourceFormat& out) {
  // Vorbis and Opus later replace the "Ogg" name; MPEG keeps "MP3" with no encoding.
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
      out.name = "WAV";
      break;
    case SF_FORMAT_AIFF:
      out.name = "AIFF";
      break;
    case SF_FORMAT_FLAC:
      out.name = "FLAC";
      break;
    case SF_FORMAT_OGG:
      out.name = "Ogg";
      break;
    case SF_FORMAT_MPEG:
      out.name = "MP3";
      break;
    case SF_FORMAT_CAF:
      out.name = "CAF";
      break;
    case SF_FORMAT_W64:
      out.name = "W64";
      break;
    case SF_FORMAT_RF64:
      out.name = "RF64";
      break;
    default: {
      SF_FORMAT_INFO info{};
      info.format = format & SF_FORMAT_TYPEMASK;
      // Unlisted containers take libsndfile's extension for the format, upper-cased, or "Audio"
      // when it has none.
      const bool named = sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0;
      out.name = named && info.extension ? info.extension : "Audio";
      std::transform(out.name.begin(), out.name.end(), out.name.begin(),
                     [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    }
  }
  const int sub = format & SF_FORMAT_SUBMASK;
  // Only PCM and float encodings set bits, so codecs leave bits at 0 and floatSamples false.
  const auto pcm = [&](int bits, bool isFloat = false) {
    out.bits = bits;
    out.floatSamples = isFloat;
    out.encoding = std::to_string(bits) + "-bit" + (isFloat ? " float" : "");
  };
  switch (sub) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return pcm(8);
    case SF_FORMAT_PCM_16:
      return pcm(16);
    case SF_FORMAT_PCM_24:
      return pcm(24);
    case SF_FORMAT_PCM_32:
      return pcm(32);
    case SF_FORMAT_FLOAT:
      return pcm(32, true);
    case SF_FORMAT_DOUBLE:
      return pcm(64, true);
    case SF_FORMAT_ULAW:
      out.encoding = "mu-law";
      return;
    case SF_FORMAT_ALAW:
      out.encoding = "A-law";
      return;
    case SF_FORMAT_IMA_ADPCM:
      out.encoding = "IMA ADPCM";
      return;
    case SF_FORMAT_MS_ADPCM:
      out.encoding = "MS ADPCM";
      return;
    case SF_FORMAT_VORBIS:
      out.name = "Ogg Vorbis";
      out.lossy = true;
      return;
    case SF_FORMAT_OPUS:
      out.name = "Opus";
      out.lossy = true;
      return;
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
      out.lossy = true;
      return;
    default:
      return;
  }
}

ChannelPosition positionOf(int map) {
  switch (map) {
    case SF_CHANNEL_MAP_MONO:
      return ChannelPosition::Mono;
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
      return ChannelPosition::FrontLeft;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
      return ChannelPosition::FrontRight;
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER:
      return ChannelPosition::FrontCenter;
    case SF_CHANNEL_MAP_LFE:
      return ChannelPosition::Lfe;
    case SF_CHANNEL_MAP_REAR_LEFT:
      return ChannelPosition::RearLeft;
    case SF_CHANNEL_MAP_REAR_RIGHT:
      return ChannelPosition::RearRight;
    case SF_CHANNEL_MAP_REAR_CENTER:
      return ChannelPosition::RearCenter;
    case SF_CHANNEL_MAP_SIDE_LEFT:
      return ChannelPosition::SideLeft;
    case SF_CHANNEL_MAP_SIDE_RIGHT:
      return ChannelPosition::SideRight;
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
      return ChannelPosition::FrontLeftOfCenter;
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
      return ChannelPosition::FrontRightOfCenter;
    // Unknown makes downmixGains fall back to the first two channels, while Other only mutes that
    // one channel.
    case SF_CHANNEL_MAP_INVALID:
      return ChannelPosition::Unknown;
    default:
      return ChannelPosition::Other;
  }
}

void readTags(SNDFILE* file, ImportedTags& tags) {
  const std::pair<int, std::optional<std::string>*> fields[] = {
      {SF_STR_TITLE, &tags.title},       {SF_STR_ARTIST, &tags.artist},
      {SF_STR_ALBUM, &tags.album},       {SF_STR_GENRE, &tags.genre},
      {SF_STR_COMMENT, &tags.comment},   {SF_STR_DATE, &tags.date},
      {SF_STR_TRACKNUMBER, &tags.track},
  };
  // Empty strings are skipped, leaving the field unset rather than set to "".
  for (const auto& [id, field] : fields)
    if (const char* text = sf_get_string(file, id); text && *text) *field = text;
}

// The reasons libsndfile gives are sentences with a full stop; they are shown as such.
std::string sndfileReason(SNDFILE* file) {
  return sf_strerror(file);
}

// libsndfile reads on past some damage without an error: a FLAC decoder that lost its sync
// leaves the rest of the frames as they were, an Ogg reader skips a page it cannot check. Its
// log says so.
bool damageLogged(SNDFILE* file) {
  // Up to 16 KiB of log is searched; anything past that is not seen.
  std::string log(1 << 14, '\0');
  sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  for (const char* mark : {"ERROR :", "Corrupted"})
    if (log.find(mark) != std::string::npos) return true;
  return false;
}

constexpr const char* kDamaged = "The file is damaged or cut short";

// Encodings whose samples libsndfile decodes to 16 bits or fewer, exactly.
bool decodesTo16Bits(int format) {
  // Only these take the sf_readf_short path; 24- and 32-bit, float and lossy data go through
  // doubles.
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
      return true;
    default:
      return false;
  }
}

// No means libsndfile could not open the file at all, the one case importAudio passes to the
// fallback decoder.
enum class Opened { No, Yes };

Opened importWithSndfile(const ByteSource& src, SampleStore* store, Import& result,
                         const std::function<void()>& between) {
  Cursor cursor{&src};
  SF_VIRTUAL_IO io{vioLength, vioSeek, vioRead, vioWrite, vioTell};
  SF_INFO info{};
  std::unique_ptr<SNDFILE, CloseSndfile> file{sf_open_virtual(&io, SFM_READ, &info, &cursor)};
  if (!file) {
    // With a null handle sf_strerror gives the reason of the failed open.
    result.reason = sndfileReason(nullptr);
    return Opened::No;
  }
  SourceFormat& source = result.source;
  // The format, channels, rate, length and tags are filled before any check, so even a refused
  // file reports what it is.
  describe(info.format, source);
  source.channels = info.channels;
  source.sampleRate = info.samplerate;
  source.frames = info.frames;
  readTags(file.get(), result.tags);
  if (info.channels < 1) {
    result.reason = "The file has no audio channels";
    return Opened::Yes;
  }
  // An Ogg file whose last page cannot be found or checked has no length.
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG && info.frames == SF_COUNT_MAX) {
    result.reason = std::string(kDamaged) + ": its length cannot be read";
    return Opened::Yes;
  }
  // The assignment sets the reason in every case, clearing it when the rate is in range.
  if (result.reason = rateProblem(info.samplerate); !result.reason.empty()) return Opened::Yes;
  result.sampleRate = info.samplerate;
  noteChannels(result);

  std::vector<ChannelPosition> positions;
  // The channel map only matters for a downmix; mono and stereo skip the query.
  if (info.channels > 2) {
    std::vector<int> map(static_cast<std::size_t>(info.channels));
    if (sf_command(file.get(), SFC_GET_CHANNEL_MAP_INFO, map.data(),
                   static_cast<int>(map.size() * sizeof(int))) == SF_TRUE)
      for (int m : map) positions.push_back(positionOf(m));
  }
  StoreWriter writer(store, info.channels, positions, info.frames);
  result.channels = writer.outChannels();
  if (!store) {
    // Header-only: the length is the header's, with nothing decoded.
    result.frames = info.frames;
    return Opened::Yes;
  }
  constexpr sf_count_t kBlock = 1 << 14;
  if (info.channels <= 2 && decodesTo16Bits(info.format)) {
    // The decoder's 16-bit words are the store's: straight in, nothing to round.
    for (;;) {
      // Each block reserves 16384 frames of store space directly; a result of zero or less ends
      // the loop, whether at the end of the file or on an error.
      const sf_count_t got = sf_readf_short(file.get(), writer.reserve(kBlock), kBlock);
      if (got <= 0) break;
      writer.commit(static_cast<std::size_t>(got));
      if (between) between();
    }
  } else {
    // Integer data arrives scaled by 1/2^(bits-1), so the 16-bit rounding is exact.
    std::vector<double> block(static_cast<std::size_t>(kBlock * info.channels));
    for (;;) {
      const sf_count_t got = sf_readf_double(file.get(), block.data(), kBlock);
      if (got <= 0) break;
      // Covers more than two channels too, since append applies the downmix gains.
      writer.append(block.data(), static_cast<std::size_t>(got));
      if (between) between();
    }
  }
  // Trimmed before the checks below, so a damaged file still leaves exactly the frames that were
  // decoded.
  writer.finish();
  result.frames = writer.frames();
  // Checked in order: a libsndfile error first, then damage in its log, then a short count; only
  // the first that applies is reported.
  if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
    result.reason = sndfileReason(file.get());
  } else if (damageLogged(file.get())) {
    result.reason = std::string(kDamaged) + ": its audio cannot be decoded to the end";
  } else if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG && info.frames > 0 &&
             writer.frames() < info.frames) {
    // MP3 headers only estimate their length; every other header gives it exactly, and less
    // audio than it says is a damaged or cut file.
    result.reason = std::string(kDamaged) + ": its audio stops after " +
                    std::to_string(writer.frames()) + " of " + std::to_string(info.frames) +
                    " frames";
  }
  return Opened::Yes;
}

// --- The platform decoder ----------------------------------------------------------------------

class DecoderSink final : public platform::DecodeSink {
 public:
  DecoderSink(SampleStore* store, Import& result, const std::function<void()>& between)
      : store_(store), result_(result), between_(between) {}

  // Returning false refuses the stream, with the reason already in result_.
  bool start(const platform::DecodedFormat& format) override {
    result_.source.channels = format.channels;
    result_.source.sampleRate = format.sampleRate;
    if (format.channels < 1) {
      result_.reason = "The file has no audio channels";
      return false;
    }
    if (result_.reason = rateProblem(format.sampleRate); !result_.reason.empty()) return false;
    result_.sampleRate = format.sampleRate;
    noteChannels(result_);
    // Zero expected frames: the platform decoder gives no length up front, so the store starts at
    // one word and grows.
    writer_.emplace(store_, format.channels, format.positions, 0);
    result_.channels = writer_->outChannels();
    return true;
  }
  // Relies on start having accepted the format, since writer_ is created there.
  bool frames(const float* interleaved, std::size_t count) override {
    writer_->append(interleaved, count);
    if (between_) between_();
    return true;
  }
  void tag(TagName name, const std::string& value) override {
    ImportedTags& t = result_.tags;
    std::optional<std::string>* const fields[] = {&t.title,   &t.artist, &t.album, &t.genre,
                                                  &t.comment, &t.date,   &t.track};
    // The fields are in TagName order, so a name's value indexes its field.
    auto& field = *fields[static_cast<int>(name)];
    // The first non-empty value for a tag is kept; later ones are ignored.
    if (!field && !value.empty()) field = value;
  }
  void finish() {
    if (!writer_) return;
    writer_->finish();
    result_.frames = writer_->frames();
    // The source length is the decoded count, because this path has no header count.
    result_.source.frames = writer_->frames();
  }

 private:
  SampleStore* store_;
  Import& result_;
  const std::function<void()>& between_;
  std::optional<StoreWriter> writer_;
};

std::string extensionName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  // A dot before the last slash is in a folder name, so "/a.b/song" gives "Audio" and
  // "/x/tune.m4a" gives "M4A".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "Audio";
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  return ext.empty() ? "Audio" : ext;
}

void importWithDecoder(platform::AudioDecoder& decoder, const std::string& path, SampleStore* store,
                       Import& result, const std::function<void()>& between) {
  // Clears whatever the failed libsndfile attempt left in the result.
  result = Import{};
  result.source.name = extensionName(path);
  result.source.lossy = true;  // what libsndfile does not read are the compressed codecs
  DecoderSink sink(store, result, between);
  const std::string failure = decoder.decode(path, sink);
  sink.finish();
  // A reason set by the sink, such as an unsupported rate, is preferred over the decoder's own
  // failure text.
  if (result.reason.empty()) result.reason = failure;
}

}  // namespace

Import importAudio(const ByteSource& src, const std::string& path, platform::AudioDecoder* fallback,
                   SampleStore* store, const std::function<void()>& between) {
  Import result;
  // Caught before libsndfile, so an empty file gets its own message and never reaches the
  // fallback.
  if (src.size() == 0) {
    result.reason = "The file is empty";
    return result;
  }
  // A file libsndfile opened keeps its result even when it then fails; the fallback also needs a
  // path to open.
  if (importWithSndfile(src, store, result, between) == Opened::Yes || !fallback || path.empty())
    return result;
  const std::string sndfileFailure = result.reason;
  importWithDecoder(*fallback, path, store, result, between);
  // Both reasons are shown when the fallback fails too; the libsndfile sentence ends in a full
  // stop, so a space joins them.
  if (!result.ok() && !sndfileFailure.empty()) result.reason = sndfileFailure + " " + result.reason;
  return result;
}

}  // namespace kelvora::fileio
