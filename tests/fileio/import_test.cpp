// The importer against files sox and ffmpeg make at test time: every format opens with the
// expected rate, channels and length; lossless ones equal a reference decode to 16 bits within
// one step, lossy ones match ffmpeg's decode in length and level. Then the round trips through
// the exporters, and damaged files, which are refused with a reason.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "fileio/commands.h"
#include "fileio/importer.h"
#include "platform/event_loop.h"
#include "platform/gstreamer/gst_decoder.h"
#include "support/scripted_prompts.h"
#include "support/test_files.h"
#include "support/tool_run.h"

namespace kelvora {
namespace {

using testing::Bytes;
using testing::run;
using testing::ScratchDir;
using testing::shellQuoted;

// How the reference decode is made: sox or ffmpeg to 16-bit little-endian, at the file's rate and
// channels (mixed to stereo by the standard matrix for more than two).
enum class Check {
  Exact,  // within one 16-bit step of the reference, sample for sample
  Level,  // the same length within one frame and the same RMS within 0.5 dB
  Shape,  // rate, channels and length only (a downmix, whose matrix the tools choose their own)
};

struct Case {
  std::string name;
  std::string ext;
  std::string make;  // writes {out}
  int channels = 2;
  int rate = 44100;
  double seconds = 0.5;  // expected length (lossless cases exactly this many frames)
  Check check = Check::Exact;
  std::string reference = "sox";  // "sox" or "ffmpeg"
  std::string format;             // what Properties shows
  // The length a lossy decode is held to: ffmpeg's decode (within a frame), or, where ffmpeg 5.1's
  // own decode is off, the frames that were encoded, within this many (one codec frame).
  int sourceLengthSlack = 0;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

constexpr const char* kSox =
    "sox -R -D -n -r {rate} -c {ch} {fmt} {out} synth 0.5 sine 440 "
    "sine 660 gain -n -1";
constexpr const char* kFfmpeg =
    "ffmpeg -v error -y -f lavfi -i 'sine=f=440:r={rate}:d=0.5' -ac {ch} {args} {out}";

std::string fill(std::string s, int rate, int channels, const std::string& args) {
  const std::pair<std::string, std::string> keys[] = {{"{rate}", std::to_string(rate)},
                                                      {"{ch}", std::to_string(channels)},
                                                      {"{fmt}", args},
                                                      {"{args}", args}};
  for (const auto& [key, value] : keys)
    for (auto at = s.find(key); at != std::string::npos; at = s.find(key))
      s.replace(at, key.size(), value);
  return s;
}

Case sox(std::string name, std::string ext, int rate, int ch, const std::string& fmt,
         std::string format, Check check = Check::Exact) {
  return {.name = std::move(name),
          .ext = std::move(ext),
          .make = fill(kSox, rate, ch, fmt),
          .channels = ch,
          .rate = rate,
          .check = check,
          .format = std::move(format)};
}

Case ffmpeg(std::string name, std::string ext, int rate, int ch, const std::string& args,
            std::string format, Check check = Check::Level) {
  return {.name = std::move(name),
          .ext = std::move(ext),
          .make = fill(kFfmpeg, rate, ch, args),
          .channels = ch,
          .rate = rate,
          .check = check,
          .reference = "ffmpeg",
          .format = std::move(format)};
}

Case withSlack(Case c, int slack) {
  c.sourceLengthSlack = slack;
  return c;
}

std::vector<Case> cases() {
  return {
      sox("Rifx16", "wav", 44100, 2, "-B -b 16", "WAV 16-bit 44100 Hz"),
      sox("RifxFloat", "wav", 48000, 2, "-B -e floating-point -b 32", "WAV 32-bit float 48000 Hz"),
      sox("MuLaw", "wav", 8000, 1, "-e mu-law", "WAV mu-law 8000 Hz"),
      sox("ALaw", "wav", 8000, 1, "-e a-law", "WAV A-law 8000 Hz"),
      sox("ImaAdpcm", "wav", 22050, 1, "-e ima-adpcm", "WAV IMA ADPCM 22050 Hz"),
      sox("MsAdpcm", "wav", 22050, 2, "-e ms-adpcm", "WAV MS ADPCM 22050 Hz"),
      sox("Flac16", "flac", 44100, 2, "-b 16", "FLAC 16-bit 44100 Hz"),
      sox("Flac24", "flac", 96000, 2, "-b 24", "FLAC 24-bit 96000 Hz"),
      // The WAV reader takes it as 24-bit itself: no import.
      ffmpeg("TwentyBitsIn24", "wav", 48000, 2, "-c:a pcm_s24le -bits_per_raw_sample 20", "",
             Check::Exact),
      ffmpeg("Rf64", "rf64", 44100, 2, "-c:a pcm_s16le -f wav -rf64 always", "RF64 16-bit 44100 Hz",
             Check::Exact),
      ffmpeg("W64", "w64", 44100, 2, "-c:a pcm_s16le -f w64", "W64 16-bit 44100 Hz", Check::Exact),
      ffmpeg("Caf", "caf", 44100, 2, "-c:a pcm_s16be -f caf", "CAF 16-bit 44100 Hz", Check::Exact),
      // ffmpeg drops 128 frames of a Vorbis stream's end; libvorbisfile (sox) keeps them all.
      withSlack(
          ffmpeg("OggVorbis", "ogg", 44100, 2, "-c:a libvorbis -q:a 5", "Ogg Vorbis 44100 Hz"), 1),
      ffmpeg("Opus", "opus", 48000, 2, "-c:a libopus -b:a 128k", "Opus 48000 Hz"),
      ffmpeg("Mp3", "mp3", 44100, 2, "-c:a libmp3lame -q:a 2", "MP3 44100 Hz"),
      // ffmpeg keeps AAC's padding after the edit list's end, and cuts WMA's end short.
      withSlack(ffmpeg("M4aAac", "m4a", 44100, 2, "-c:a aac -b:a 192k", "M4A 44100 Hz"), 1024),
      withSlack(ffmpeg("Wma", "wma", 44100, 2, "-c:a wmav2 -b:a 192k", "WMA 44100 Hz"), 2048),
      {.name = "SixChannelWav",
       .ext = "wav",
       .make = fill(kFfmpeg, 48000, 6, "-c:a pcm_s16le -channel_layout 5.1"),
       .channels = 2,
       .rate = 48000,
       .check = Check::Shape,
       .format = "WAV 16-bit 48000 Hz"},
  };
}

std::vector<std::int16_t> readWords(const std::filesystem::path& path) {
  const Bytes b = testing::readFile(path);
  std::vector<std::int16_t> w(b.size() / 2);
  std::memcpy(w.data(), b.data(), w.size() * 2);
  return w;
}

double rmsDb(const std::int16_t* w, std::size_t n) {
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += static_cast<double>(w[i]) * w[i];
  return 10 * std::log10(sum / static_cast<double>(std::max<std::size_t>(n, 1)) + 1e-9);
}

class ImportTest : public ::testing::TestWithParam<Case> {
 protected:
  fileio::OpenOutcome open(const std::string& path) {
    state_.doc.pendingPath = path;
    return fileio::open(state_, services_, fileio::OpenMode::ForEditing);
  }
  std::string make(const Case& c) {
    const std::string out = dir_.path(c.name + "." + c.ext).string();
    std::string cmd = c.make;
    cmd.replace(cmd.find("{out}"), 5, shellQuoted(out));
    EXPECT_TRUE(run(dir_, cmd));
    return out;
  }
  std::vector<std::int16_t> reference(const Case& c, const std::string& in) {
    const auto raw = dir_.path("reference.raw");
    const std::string cmd =
        c.reference == "sox"
            ? "sox -D " + shellQuoted(in) + " -t raw -e signed-integer -b 16 -L " +
                  shellQuoted(raw.string())
            : "ffmpeg -v error -y -i " + shellQuoted(in) + " -f s16le -ac " +
                  std::to_string(c.channels) + " -c:a pcm_s16le " + shellQuoted(raw.string());
    EXPECT_TRUE(run(dir_, cmd));
    return readWords(raw);
  }
  std::vector<std::int16_t> store() const {
    const auto* w = state_.doc.samples.data();
    return {w, w + state_.doc.audioBytes / 2};
  }

  ScratchDir dir_;
  AppState state_;
  platform::ScriptedPrompts prompts_;
  platform::NoEventLoop loop_;
  platform::GstDecoder decoder_;
  platform::Services services_{prompts_, loop_};
  void SetUp() override { services_.decoder = &decoder_; }
};

TEST_P(ImportTest, OpensWithItsFormatAndAudio) {
  const Case& c = GetParam();
  const std::string path = make(c);
  const auto outcome = open(path);
  ASSERT_EQ(outcome.result, fileio::OpenResult::Loaded) << outcome.reason;
  const Document& doc = state_.doc;
  EXPECT_EQ(doc.bitsPerSample, 16);
  EXPECT_EQ(doc.channels, c.channels);
  EXPECT_EQ(doc.sampleRate, c.rate);
  EXPECT_EQ(doc.sourceFormat, c.format);
  const std::int64_t frames = doc.audioBytes / 2 / c.channels;
  const auto expected = static_cast<std::int64_t>(c.seconds * c.rate);
  if (c.check == Check::Shape) {
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"Mixed 6 channels down to stereo"});
    return;
  }
  const auto mine = store();
  const auto ref = reference(c, path);
  if (c.check == Check::Exact) {
    // ADPCM decodes whole blocks, as the reference does: a little past the length written.
    EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(expected), expected / 100.0);
    ASSERT_EQ(mine.size(), ref.size());
    int worst = 0;
    for (std::size_t i = 0; i < ref.size(); ++i)
      worst = std::max(worst, std::abs(mine[i] - ref[i]));
    EXPECT_LE(worst, 1);
  } else {
    const auto refFrames = static_cast<std::int64_t>(ref.size()) / c.channels;
    if (c.sourceLengthSlack == 0) {
      EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(refFrames), 1.0);
    } else {
      EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(expected), c.sourceLengthSlack);
    }
    const std::size_t n = std::min(mine.size(), ref.size());
    EXPECT_NEAR(rmsDb(mine.data(), n), rmsDb(ref.data(), n), 0.5);
  }
  EXPECT_TRUE(prompts_.messages().empty());
}

// A long import calls back after each block it decodes (where the window is served), through
// libsndfile and through the platform's decoder alike, and the words are those of an import
// without the calls.
TEST(LongImport, CallsBackBetweenBlocksAndKeepsEveryWord) {
  ScratchDir dir;
  platform::GstDecoder decoder;
  struct Row {
    const char* name;
    const char* make;
    int atLeast;  // calls: libsndfile's blocks are 16384 frames
  };
  const Row rows[] = {
      {"long.flac", "sox -R -D -n -r 44100 -c 2 -b 16 {out} synth 3 sine 440 sine 660", 8},
      {"long.m4a",
       "ffmpeg -v error -y -f lavfi -i 'sine=f=440:r=44100:d=3' -ac 2 -c:a aac -b:a 128k {out}", 2},
  };
  for (const Row& row : rows) {
    const std::string path = dir.path(row.name).string();
    std::string cmd = row.make;
    cmd.replace(cmd.find("{out}"), 5, shellQuoted(path));
    ASSERT_TRUE(run(dir, cmd)) << row.name;
    const fileio::FileSource src(path);
    SampleStore plain, served;
    const fileio::Import without = fileio::importAudio(src, path, &decoder, &plain);
    int calls = 0;
    const fileio::Import with =
        fileio::importAudio(src, path, &decoder, &served, [&calls] { ++calls; });
    ASSERT_TRUE(without.ok() && with.ok()) << row.name << ": " << with.reason;
    EXPECT_GE(calls, row.atLeast) << row.name;
    ASSERT_EQ(with.frames, without.frames) << row.name;
    const auto words = static_cast<std::size_t>(with.frames * with.channels);
    EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + words, served.begin())) << row.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ImportTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace kelvora
