// Open and Save against files made by other audio tools: each fixture is written by sox or
// ffmpeg at test time, opened through fileio::open and compared with what those tools decode
// from it; the document is then saved and the saved files are read back by the same tools.
// A missing tool fails the tests: a run that could not compare anything must not pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "fileio/commands.h"
#include "platform/event_loop.h"
#include "support/scripted_prompts.h"
#include "support/test_files.h"
#include "support/tool_run.h"

namespace kelvora {
namespace {

using testing::Bytes;
using testing::ScratchDir;

using testing::readText;

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

using testing::keyValues;
using testing::run;
using testing::shellQuoted;

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// How the reference decode of a fixture is obtained and turned into the bytes the store should
// hold.
enum class Ref {
  Unsigned8,  // sox decodes to unsigned 8-bit: the store's bytes as they are
  Signed16,   // sox decodes to signed 16-bit little-endian: the store's words as they are
  Int32,      // sox decodes to signed 32-bit (exact for 24/32-bit sources); we round to 16
  Float64,    // ffmpeg decodes to 64-bit float (exact for float sources); we scale to 16
};

// Changes made to a tool's output to reach layouts the tools do not write themselves.
enum class Patch {
  None,
  OddChunkBeforeData,   // an unknown chunk with an odd size (and its pad byte) before "data"
  FactChunkBeforeData,  // a "fact" chunk before "data" in a plain PCM file
  TrackAsItrk,          // ffmpeg writes the track number as IPRT; rename it to ITRK
};

struct Tags {
  std::string artist = "Unknown", title = "Unknown", album = "Unknown", genre = "Unknown",
              track = "1";
};

const Tags kFfmpegTags{"The Artist", "A Title", "An Album", "Rock", "7"};  // track from IPRT
constexpr const char* kFfmpegTagArgs =
    "-metadata artist='The Artist' -metadata title='A Title' -metadata album='An Album' -metadata "
    "genre=Rock "
    "-metadata track=7";

struct Case {
  std::string name;  // test name; the fixture is written to name + "." + ext
  std::string ext;
  std::string make;  // shell command writing {out}; {tmp} is a scratch file for two-step fixtures
  Patch patch = Patch::None;
  int bits = 16, channels = 2, rate = 44100;  // the document after Open
  Ref ref = Ref::Signed16;
  bool clips = false;  // the source holds values beyond the 16-bit range after rounding
  // Full 32-bit resolution: values exactly halfway between two 16-bit values are too rare to
  // expect (every other converted fixture holds some, so rounding is always exercised).
  bool halfwayRare = false;
  Tags tags{};
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

std::string soxNoise(int rate, int channels, const std::string& format, double seconds) {
  std::ostringstream s;
  s << "sox -R -D -r " << rate << " -c " << channels << " -n " << format << " {out} synth "
    << seconds << (channels == 2 ? " sine 440 whitenoise" : " whitenoise") << " gain -n -0.5";
  return s.str();
}

std::vector<Case> cases() {
  const std::string tagged = std::string("sox -R -D -r 44100 -c 2 -n -b 16 {tmp}.wav synth 0.3 ") +
                             "sine 440 whitenoise && ffmpeg -v error -y -i {tmp}.wav " +
                             kFfmpegTagArgs + " -c:a copy {out}";
  return {
      // WAV, stored as they are.
      {.name = "Wav8BitMono8000OddLength",
       .ext = "wav",
       .make = "sox -R -D -r 8000 -c 1 -n -b 8 {out} synth 4001s whitenoise",
       .bits = 8,
       .channels = 1,
       .rate = 8000,
       .ref = Ref::Unsigned8},
      {.name = "Wav8BitStereo11025",
       .ext = "wav",
       .make = soxNoise(11025, 2, "-b 8", 0.4),
       .bits = 8,
       .channels = 2,
       .rate = 11025,
       .ref = Ref::Unsigned8},
      {.name = "Wav16BitMono22050",
       .ext = "wav",
       .make = soxNoise(22050, 1, "-b 16", 0.4),
       .channels = 1,
       .rate = 22050},
      {.name = "Wav16BitStereo44100", .ext = "wav", .make = soxNoise(44100, 2, "-b 16", 0.3)},
      {.name = "Wav16BitStereo48000",
       .ext = "wav",
       .make = soxNoise(48000, 2, "-b 16", 0.3),
       .rate = 48000},
      // ffmpeg writes WAVE_FORMAT_EXTENSIBLE above 48 kHz even for 16-bit data.
      {.name = "WavExtensible16BitStereo96000",
       .ext = "wav",
       .make = "ffmpeg -v error -y -f lavfi -i "
               "'aevalsrc=0.7*sin(2*PI*440*t)|0.5*random(0):s=96000:d=0.2' -c:a pcm_s16le {out}",
       .rate = 96000},
      // Converted to 16 bit. sox writes 24/32-bit WAV as WAVE_FORMAT_EXTENSIBLE with a "fact"
      // chunk unless told "-t wavpcm".
      {.name = "WavExtensible24BitStereo96000",
       .ext = "wav",
       .make = soxNoise(96000, 2, "-b 24", 0.2),
       .rate = 96000,
       .ref = Ref::Int32},
      {.name = "WavPcm24BitMono48000",
       .ext = "wav",
       .make = soxNoise(48000, 1, "-b 24 -t wavpcm", 0.3),
       .channels = 1,
       .rate = 48000,
       .ref = Ref::Int32},
      {.name = "WavPcm24BitMonoFullScale22050",
       .ext = "wav",
       .make = "sox -R -D -r 22050 -c 1 -n -b 24 -t wavpcm {out} synth 0.5 sine 440 gain -n 1",
       .channels = 1,
       .rate = 22050,
       .ref = Ref::Int32,
       .clips = true},
      {.name = "WavExtensible32BitStereo44100",
       .ext = "wav",
       .make = replaceAll(soxNoise(44100, 2, "-b 24 -t wavpcm", 0.2), "{out}", "{tmp}.wav") +
               " && sox -D {tmp}.wav -b 32 -e signed-integer {out}",
       .ref = Ref::Int32},
      {.name = "WavExtensible32BitMonoFullResolution11025",
       .ext = "wav",
       .make = soxNoise(11025, 1, "-b 32 -e signed-integer", 0.3),
       .channels = 1,
       .rate = 11025,
       .ref = Ref::Int32,
       .halfwayRare = true},
      // Float data made from 24-bit values, so that halfway cases occur often.
      {.name = "WavFloat32Stereo22050",
       .ext = "wav",
       .make = replaceAll(soxNoise(22050, 2, "-b 24 -t wavpcm", 0.4), "{out}", "{tmp}.wav") +
               " && sox -D {tmp}.wav -e floating-point -b 32 {out}",
       .rate = 22050,
       .ref = Ref::Float64},
      {.name = "WavFloat64Mono8000",
       .ext = "wav",
       .make = replaceAll(soxNoise(8000, 1, "-b 24 -t wavpcm", 0.5), "{out}", "{tmp}.wav") +
               " && sox -D {tmp}.wav -e floating-point -b 64 {out}",
       .channels = 1,
       .rate = 8000,
       .ref = Ref::Float64},
      {.name = "WavFloat32BeyondFullScale44100",
       .ext = "wav",
       .make = "ffmpeg -v error -y -f lavfi -i 'aevalsrc=1.5*sin(2*PI*440*t):s=44100:d=0.2' "
               "-c:a pcm_f32le {out}",
       .channels = 1,
       .ref = Ref::Float64,
       .clips = true},
      // Chunk layouts.
      {.name = "WavInfoTagsFromFfmpeg", .ext = "wav", .make = tagged, .tags = kFfmpegTags},
      {.name = "WavInfoTagsWithItrk",
       .ext = "wav",
       .make = tagged,
       .patch = Patch::TrackAsItrk,
       .tags = kFfmpegTags},
      {.name = "WavFactChunk",
       .ext = "wav",
       .make = soxNoise(11025, 1, "-b 16", 0.3),
       .patch = Patch::FactChunkBeforeData,
       .channels = 1,
       .rate = 11025},
      {.name = "WavOddSizedChunkBeforeData",
       .ext = "wav",
       .make = soxNoise(44100, 2, "-b 16", 0.2),
       .patch = Patch::OddChunkBeforeData},
      {.name = "Wav8BitOddSizedChunkBeforeData",
       .ext = "wav",
       .make = "sox -R -D -r 8000 -c 1 -n -b 8 {out} synth 1001s whitenoise",
       .patch = Patch::OddChunkBeforeData,
       .bits = 8,
       .channels = 1,
       .rate = 8000,
       .ref = Ref::Unsigned8},
      // AIFF and AIFC.
      {.name = "Aiff16BitStereo44100",
       .ext = "aif",
       .make = soxNoise(44100, 2, "-t aiff -b 16", 0.3)},
      {.name = "Aiff16BitMono11025",
       .ext = "aif",
       .make = soxNoise(11025, 1, "-t aiff -b 16", 0.3),
       .channels = 1,
       .rate = 11025},
      {.name = "Aiff8BitMono8000OddLength",
       .ext = "aif",
       .make = "sox -R -D -r 8000 -c 1 -n -t aiff -b 8 {out} synth 2001s whitenoise",
       .bits = 8,
       .channels = 1,
       .rate = 8000,
       .ref = Ref::Unsigned8},
      {.name = "Aiff8BitStereo22050",
       .ext = "aif",
       .make = soxNoise(22050, 2, "-t aiff -b 8", 0.3),
       .bits = 8,
       .channels = 2,
       .rate = 22050,
       .ref = Ref::Unsigned8},
      {.name = "Aiff24BitStereo48000",
       .ext = "aif",
       .make = soxNoise(48000, 2, "-t aiff -b 24", 0.2),
       .rate = 48000,
       .ref = Ref::Int32},
      {.name = "AifcNone16BitStereo48000",
       .ext = "aif",
       .make = soxNoise(48000, 2, "-t aifc -b 16", 0.2),
       .rate = 48000},
      {.name = "AifcSowt16BitStereo22050",
       .ext = "aif",
       .make = replaceAll(soxNoise(22050, 2, "-b 16", 0.3), "{out}", "{tmp}.wav") +
               " && ffmpeg -v error -y -i {tmp}.wav -c:a pcm_s16le -f aiff {out}",
       .rate = 22050},
      {.name = "AifcFloat32Stereo96000",
       .ext = "aif",
       .make = replaceAll(soxNoise(96000, 2, "-b 24 -t wavpcm", 0.2), "{out}", "{tmp}.wav") +
               " && ffmpeg -v error -y -i {tmp}.wav -c:a pcm_f32be -f aiff {out}",
       .rate = 96000,
       .ref = Ref::Float64},
  };
}

using testing::le16At;
using testing::le32At;

// Offset of the header of the first chunk `id` of a RIFF image, or its size when there is none.
std::size_t chunkAt(const Bytes& wav, const char* id) {
  for (std::size_t pos = 12; pos + 8 <= wav.size();) {
    if (std::memcmp(&wav[pos], id, 4) == 0) return pos;
    const std::uint32_t size = le32At(wav, pos + 4);
    pos += 8 + size + (size & 1);
  }
  return wav.size();
}

::testing::AssertionResult applyPatch(Patch patch, const std::string& path) {
  if (patch == Patch::None) return ::testing::AssertionSuccess();
  Bytes bytes = testing::readFile(path);
  if (patch == Patch::TrackAsItrk) {
    const auto at = std::search(bytes.begin(), bytes.end(), "IPRT", "IPRT" + 4);
    if (at == bytes.end()) return ::testing::AssertionFailure() << "no IPRT in " << path;
    std::copy_n("ITRK", 4, at);
  } else {
    const std::size_t at = chunkAt(bytes, "data");
    if (at == bytes.size()) return ::testing::AssertionFailure() << "no data chunk in " << path;
    Bytes inserted;
    if (patch == Patch::OddChunkBeforeData) {
      inserted = testing::chunk("kvx1", Bytes{1, 2, 3, 4, 5});
    } else {
      Bytes frames;
      testing::putLe(frames, 1234, 4);
      inserted = testing::chunk("fact", frames);
    }
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
    const std::uint32_t riffSize = static_cast<std::uint32_t>(bytes.size() - 8);
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out ? ::testing::AssertionSuccess()
             : ::testing::AssertionFailure() << "cannot rewrite " << path;
}

std::int16_t clipped(double v) {
  return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
}

// What the reference decode says the store must hold, with counts of the values that exercise
// rounding (exactly halfway between two 16-bit values) and clipping.
struct Expected {
  Bytes store;
  int halfway = 0;
  int clipped = 0;
};

template <typename T>
std::vector<T> valuesOf(const Bytes& raw) {
  std::vector<T> v(raw.size() / sizeof(T));
  std::memcpy(v.data(), raw.data(), v.size() * sizeof(T));
  return v;
}

Expected expectedStore(Ref ref, const Bytes& raw) {
  Expected e;
  if (ref == Ref::Unsigned8 || ref == Ref::Signed16) {
    e.store = raw;
    return e;
  }
  std::vector<double> exact;
  if (ref == Ref::Int32) {
    for (std::int32_t v : valuesOf<std::int32_t>(raw)) exact.push_back(v / 65536.0);
  } else {
    for (double v : valuesOf<double>(raw)) exact.push_back(v * 32768.0);
  }
  std::vector<std::int16_t> words;
  for (double v : exact) {
    const double nearest = std::nearbyint(v);  // the default rounding mode: ties to even
    if (std::fabs(v - std::trunc(v)) == 0.5) ++e.halfway;
    if (nearest > 32767 || nearest < -32768) ++e.clipped;
    words.push_back(clipped(nearest));
  }
  e.store = testing::le16(words);
  return e;
}

// Index of the first byte where the store differs from `want`, or -1.
std::int64_t firstDifference(const Document& doc, const Bytes& want) {
  const auto* have = reinterpret_cast<const std::uint8_t*>(doc.samples.data());
  for (std::size_t i = 0; i < want.size(); ++i)
    if (have[i] != want[i]) return static_cast<std::int64_t>(i);
  return -1;
}

Bytes storeBytes(const Document& doc) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(doc.samples.data());
  return Bytes(p, p + doc.audioBytes);
}

class RoundTrip : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const Case& c = GetParam();
    fixture_ = dir_.path(c.name + "." + c.ext).string();
    std::string command = replaceAll(c.make, "{out}", shellQuoted(fixture_));
    command = replaceAll(command, "{tmp}", shellQuoted(dir_.path("step").string()));
    ASSERT_TRUE(run(dir_, command));
    ASSERT_TRUE(applyPatch(c.patch, fixture_));
  }

  fileio::OpenResult open(const std::string& path) {
    state_.doc.pendingPath = path;
    return fileio::open(state_, services_);
  }

  // The fixture as the other tools decode it.
  Expected reference() {
    const Case& c = GetParam();
    const auto raw = dir_.path("reference.raw");
    std::string command;
    switch (c.ref) {
      case Ref::Unsigned8:
        command = "sox -D " + shellQuoted(fixture_) + " -t raw -e unsigned -b 8 " +
                  shellQuoted(raw.string());
        break;
      case Ref::Signed16:
        command = "sox -D " + shellQuoted(fixture_) + " -t raw -e signed -b 16 -L " +
                  shellQuoted(raw.string());
        break;
      case Ref::Int32:
        command = "sox -D " + shellQuoted(fixture_) + " -t raw -e signed -b 32 -L " +
                  shellQuoted(raw.string());
        break;
      case Ref::Float64:
        command = "ffmpeg -v error -y -i " + shellQuoted(fixture_) + " -c:a pcm_f64le -f f64le " +
                  shellQuoted(raw.string());
        break;
    }
    EXPECT_TRUE(run(dir_, command));
    return expectedStore(c.ref, testing::readFile(raw));
  }

  // The output of a command, or "" (with a failure recorded) when it fails.
  std::string output(const std::string& command) {
    const auto out = dir_.path("stdout.txt");
    EXPECT_TRUE(run(dir_, command, out));
    return readText(out);
  }

  // The format of a saved file as soxi and ffprobe see it, and ffprobe's INFO tags.
  std::map<std::string, std::string> expectFormat(const std::string& path, const std::string& type,
                                                  int bits, int channels, std::int64_t frames) {
    const int rate = GetParam().rate;
    EXPECT_EQ(trimmed(output("soxi -t " + shellQuoted(path))), type);
    EXPECT_EQ(trimmed(output("soxi -r " + shellQuoted(path))), std::to_string(rate));
    EXPECT_EQ(trimmed(output("soxi -c " + shellQuoted(path))), std::to_string(channels));
    EXPECT_EQ(trimmed(output("soxi -b " + shellQuoted(path))), std::to_string(bits));
    auto probed = keyValues(output(
        "ffprobe -v error -show_entries stream=sample_rate,channels,bits_per_sample,duration_ts"
        ":format_tags=artist,title,album,genre -of default=noprint_wrappers=1 " +
        shellQuoted(path)));
    EXPECT_EQ(probed["sample_rate"], std::to_string(rate));
    EXPECT_EQ(probed["channels"], std::to_string(channels));
    EXPECT_EQ(probed["bits_per_sample"], std::to_string(bits));
    // From the header's own count (the frame count of COMM, the data size of WAV).
    EXPECT_EQ(probed["duration_ts"], std::to_string(frames));
    return probed;
  }

  ScratchDir dir_;
  std::string fixture_;
  AppState state_;
  platform::ScriptedPrompts prompts_;
  platform::NoEventLoop loop_;
  platform::Services services_{prompts_, loop_};
};

TEST_P(RoundTrip, OpenMatchesTheReferenceDecode) {
  const Case& c = GetParam();
  const Expected want = reference();
  ASSERT_FALSE(want.store.empty());
  if ((c.ref == Ref::Int32 || c.ref == Ref::Float64) && !c.halfwayRare) {
    EXPECT_GT(want.halfway, 0) << "the fixture does not exercise rounding";
    if (c.clips) {
      EXPECT_GT(want.clipped, 0) << "the fixture does not exercise clipping";
    }
  }

  ASSERT_EQ(open(fixture_), fileio::OpenResult::Loaded)
      << ::testing::PrintToString(prompts_.messages());
  EXPECT_TRUE(prompts_.messages().empty()) << ::testing::PrintToString(prompts_.messages());
  const Document& doc = state_.doc;
  EXPECT_EQ(doc.bitsPerSample, c.bits);
  EXPECT_EQ(doc.channels, c.channels);
  EXPECT_EQ(doc.sampleRate, c.rate);
  ASSERT_EQ(doc.audioBytes, static_cast<std::int64_t>(want.store.size()));
  ASSERT_GE(doc.samples.size() * 2, want.store.size());
  const std::int64_t diff = firstDifference(doc, want.store);
  EXPECT_EQ(diff, -1) << "store byte " << diff << " is "
                      << int{reinterpret_cast<const std::uint8_t*>(doc.samples.data())[diff]}
                      << ", the reference has " << int{want.store[diff]};

  EXPECT_EQ(doc.tagArtist, c.tags.artist);
  EXPECT_EQ(doc.tagTitle, c.tags.title);
  EXPECT_EQ(doc.tagAlbum, c.tags.album);
  EXPECT_EQ(doc.tagGenre, c.tags.genre);
  EXPECT_EQ(doc.tagTrack, c.tags.track);
}

TEST_P(RoundTrip, SavedFilesReadBackBitExactInOtherTools) {
  const Case& c = GetParam();
  ASSERT_EQ(open(fixture_), fileio::OpenResult::Loaded);
  Document& doc = state_.doc;
  const Bytes audio = storeBytes(doc);
  ASSERT_FALSE(audio.empty());

  // Texts whose INFO sizes (text and its zero) are even and odd, and one long enough to need
  // more than one byte of size.
  const std::string longText = std::string(300, 'x').replace(0, 9, "Long text");
  doc.tagArtist = "Ada";
  doc.tagTitle = "Lena";
  doc.tagAlbum = longText;
  doc.tagGenre = "Electronic";

  const std::string wav = dir_.path("saved.wav").string();
  ASSERT_TRUE(fileio::saveTo(state_, services_, wav))
      << ::testing::PrintToString(prompts_.messages());

  // The RIFF size covers the whole file, whose length is even (an odd data chunk is padded).
  const Bytes saved = testing::readFile(wav);
  ASSERT_GE(saved.size(), 12u);
  EXPECT_EQ(saved.size() % 2, 0u);
  EXPECT_EQ(le32At(saved, 4), saved.size() - 8);
  // Players that seek by the block size and byte rate rather than by bits and channels.
  const std::size_t fmt = chunkAt(saved, "fmt ");
  ASSERT_LE(fmt + 24, saved.size());
  const unsigned blockAlign = c.channels * c.bits / 8;
  EXPECT_EQ(le16At(saved, fmt + 8), 1u);  // PCM
  EXPECT_EQ(le32At(saved, fmt + 16), c.rate * blockAlign);
  EXPECT_EQ(le16At(saved, fmt + 20), blockAlign);

  const auto wavRaw = dir_.path("saved-wav.raw");
  ASSERT_TRUE(run(dir_, "sox " + shellQuoted(wav) + " -t raw " + shellQuoted(wavRaw.string())));
  EXPECT_TRUE(testing::readFile(wavRaw) == audio) << "sox reads other samples from " << wav;

  const std::int64_t frames = doc.audioBytes / (c.bits / 8) / c.channels;
  auto probed = expectFormat(wav, "wav", c.bits, c.channels, frames);
  EXPECT_EQ(probed["TAG:artist"], "Ada");
  EXPECT_EQ(probed["TAG:title"], "Lena");
  EXPECT_EQ(probed["TAG:album"], longText);
  EXPECT_EQ(probed["TAG:genre"], "Electronic");

  // Our own reader takes back what our writer wrote.
  AppState reopened;
  reopened.doc.pendingPath = wav;
  ASSERT_EQ(fileio::open(reopened, services_), fileio::OpenResult::Loaded);
  EXPECT_TRUE(storeBytes(reopened.doc) == audio);
  EXPECT_EQ(reopened.doc.tagArtist, "Ada");
  EXPECT_EQ(reopened.doc.tagTitle, "Lena");
  EXPECT_EQ(reopened.doc.tagAlbum, longText);
  EXPECT_EQ(reopened.doc.tagGenre, "Electronic");

  const std::string aif = dir_.path("saved.aif").string();
  if (c.bits != 16 || c.channels != 2) {
    EXPECT_FALSE(fileio::saveTo(state_, services_, aif));
    EXPECT_EQ(prompts_.messages(), std::vector<std::string>{fileio::kOnlyStereoAif});
    EXPECT_FALSE(std::filesystem::exists(aif));
    return;
  }
  ASSERT_TRUE(fileio::saveTo(state_, services_, aif))
      << ::testing::PrintToString(prompts_.messages());
  const auto aifRaw = dir_.path("saved-aif.raw");
  ASSERT_TRUE(run(dir_, "sox " + shellQuoted(aif) + " -t raw -e signed -b 16 -L " +
                            shellQuoted(aifRaw.string())));
  EXPECT_TRUE(testing::readFile(aifRaw) == audio) << "sox reads other samples from " << aif;
  expectFormat(aif, "aiff", 16, 2, frames);
}

INSTANTIATE_TEST_SUITE_P(ToolMadeFiles, RoundTrip, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace kelvora
