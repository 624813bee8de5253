// The exporters' round trips (FLAC exact with its tags, as ffprobe reads them; MP3 within a frame
// and 0.5 dB) and the damaged files of each new kind, refused with a reason.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/numeric.h"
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

// The fixture wires a platform decoder into the services, then runs open, saveTo and open again,
// each time into a fresh AppState. This way every comparison reads what the written file holds,
// not what the writing state still had in memory.
class ExportTest : public ::testing::Test {
 protected:
  // services_ is built before this runs, so the decoder pointer can only be set here. Every open
  // and save below goes through services_.
  void SetUp() override { services_.decoder = &decoder_; }

  fileio::OpenOutcome open(AppState& state, const std::string& path) {
    state.doc.pendingPath = path;
    // Tests read both fields of the outcome: .result for the verdict and .reason for the text
    // behind a failure.
    return fileio::open(state, services_, fileio::OpenMode::ForEditing);
  }
  // A 16-bit stereo WAV of two tones and some noise, opened.
  void openSource() {
    source_ = dir_.path("source.wav").string();
    // -R makes sox's noise repeatable and -D turns off dither, so each run writes the same
    // samples. At 1.3 s and 44100 Hz that is 57330 stereo frames, and gain -n -3 puts the peak at
    // -3 dBFS.
    ASSERT_TRUE(run(dir_, "sox -R -D -n -r 44100 -c 2 -b 16 " + shellQuoted(source_) +
                              " synth 1.3 sine 440 whitenoise gain -n -3"));
    ASSERT_EQ(open(state_, source_).result, fileio::OpenResult::Loaded);
  }
  // This assumes 16-bit samples. For example, 57330 stereo frames are 229320 bytes, which is
  // 114660 words.
  std::vector<std::int16_t> words(const AppState& state) const {
    const auto* w = state.doc.samples.data();
    return {w, w + state.doc.audioBytes / 2};
  }
  // The result is the mean square in dB against one 16-bit step. The 1e-9 keeps an all-zero signal
  // at -90 dB instead of minus infinity, and tests only compare two results, so the reference
  // level cancels.
  static double rmsDb(const std::vector<std::int16_t>& w) {
    double sum = 0;
    for (auto v : w) sum += static_cast<double>(v) * v;
    return 10 * std::log10(sum / static_cast<double>(w.size()) + 1e-9);
  }

  ScratchDir dir_;
  AppState state_;
  platform::ScriptedPrompts prompts_;
  platform::NoEventLoop loop_;
  platform::GstDecoder decoder_;
  platform::Services services_{prompts_, loop_};
  std::string source_;
};

TEST_F(ExportTest, FlacKeepsEverySampleAndTheTags) {
  openSource();
  state_.doc.tagArtist = "The Artist";
  state_.doc.tagTitle = "A Title";
  state_.doc.tagAlbum = "An Album";
  state_.doc.tagGenre = "Rock";
  state_.doc.tagTrack = "7";
  const std::string flac = dir_.path("copy.flac").string();
  ASSERT_TRUE(fileio::saveTo(state_, services_, flac));

  const auto tags = dir_.path("tags.txt");
  ASSERT_TRUE(run(dir_,
                  "ffprobe -v error -show_entries format_tags=artist,title,album,genre,track "
                  "-of default=nw=1:nk=0 " +
                      shellQuoted(flac),
                  tags));
  // Vorbis comment names are case-insensitive; ffprobe prints them as the file has them.
  std::map<std::string, std::string> found;
  // Keys arrive as "TAG:artist" or "tag:ARTIST" depending on the file. Lower-casing them makes
  // either match the expected map.
  for (const auto& [key, value] : testing::keyValues(testing::readText(tags)))
    found[toLower(key)] = value;
  const std::map<std::string, std::string> expected{{"tag:artist", "The Artist"},
                                                    {"tag:title", "A Title"},
                                                    {"tag:album", "An Album"},
                                                    {"tag:genre", "Rock"},
                                                    {"tag:track", "7"}};
  EXPECT_EQ(found, expected);

  // Sample-for-sample equality after FLAC, then WAV, then reopen shows the FLAC path loses
  // nothing. The tag checks show the tags survive the trip through WAV too.
  AppState back;
  ASSERT_EQ(open(back, flac).result, fileio::OpenResult::Loaded);
  EXPECT_EQ(back.doc.sourceFormat, "FLAC 16-bit 44100 Hz");
  const std::string wav = dir_.path("back.wav").string();
  ASSERT_TRUE(fileio::saveTo(back, services_, wav));
  AppState again;
  ASSERT_EQ(open(again, wav).result, fileio::OpenResult::Loaded);
  EXPECT_EQ(words(again), words(state_));
  EXPECT_EQ(again.doc.tagTitle, "A Title");
  EXPECT_EQ(again.doc.tagTrack, "7");
}

TEST_F(ExportTest, Mp3KeepsTheLengthWithinAFrameAndTheLevel) {
  openSource();
  const std::string mp3 = dir_.path("copy.mp3").string();
  ASSERT_TRUE(fileio::saveTo(state_, services_, mp3));
  AppState back;
  ASSERT_EQ(open(back, mp3).result, fileio::OpenResult::Loaded);
  EXPECT_EQ(back.doc.sourceFormat, "MP3 44100 Hz");
  const std::string wav = dir_.path("back.wav").string();
  ASSERT_TRUE(fileio::saveTo(back, services_, wav));
  AppState again;
  ASSERT_EQ(open(again, wav).result, fileio::OpenResult::Loaded);
  const auto before = words(state_), after = words(again);
  // Word counts are halved to get stereo frames. The 1152 allowed is one MPEG-1 Layer III frame,
  // room for the encoder's delay and padding.
  EXPECT_NEAR(static_cast<double>(after.size()) / 2, static_cast<double>(before.size()) / 2, 1152);
  EXPECT_NEAR(rmsDb(after), rmsDb(before), 0.5);
}

TEST_F(ExportTest, OggVorbisReopensWithItsFormat) {
  openSource();
  const std::string ogg = dir_.path("copy.ogg").string();
  ASSERT_TRUE(fileio::saveTo(state_, services_, ogg));
  AppState back;
  ASSERT_EQ(open(back, ogg).result, fileio::OpenResult::Loaded);
  EXPECT_EQ(back.doc.sourceFormat, "Ogg Vorbis 44100 Hz");
  EXPECT_EQ(back.doc.channels, 2);
  // Only the level is held here; the decoded length is not compared.
  EXPECT_NEAR(rmsDb(words(back)), rmsDb(words(state_)), 0.5);
}

TEST_F(ExportTest, Mp3RefusesARateItCannotHoldAndWritesNothing) {
  openSource();
  // Only the header's claimed rate changes; the samples stay as they were. The refusal must name
  // 48000, and the file must not exist afterwards, so the check runs before anything is created.
  state_.doc.sampleRate = 96000;
  const std::string mp3 = dir_.path("high.mp3").string();
  const auto outcome = fileio::saveTo(state_, services_, mp3);
  EXPECT_FALSE(outcome.written);
  EXPECT_NE(outcome.reason.find("48000"), std::string::npos) << outcome.reason;
  EXPECT_FALSE(std::filesystem::exists(mp3));
}

// Saving an imported MP3 back over itself codes its decoding once more: after the question about
// replacing the file, the window asks again, and No leaves the file as it was.
TEST_F(ExportTest, SavingALossySourceOverItselfAsksFirst) {
  openSource();
  const std::string mp3 = dir_.path("song.mp3").string();
  ASSERT_TRUE(fileio::saveTo(state_, services_, mp3));
  ASSERT_EQ(open(state_, mp3).result, fileio::OpenResult::Loaded);
  const Bytes before = testing::readFile(mp3);
  // Each round scripts three responses: the chosen path, Yes to replacing, then this answer. With
  // No the bytes stay equal to before; with Yes they differ because the audio is coded again.
  for (const auto answer : {platform::Answer::No, platform::Answer::Yes}) {
    prompts_.choose(mp3);
    prompts_.answer(platform::Answer::Yes);  // "File exists. Do you want to replace ...?"
    prompts_.answer(answer);
    const auto outcome = fileio::save(state_, services_);
    EXPECT_EQ(outcome.written, answer == platform::Answer::Yes);
    EXPECT_NE(
        prompts_.messages().back().find("holds MP3 44100 Hz audio; saving over it keeps less"),
        std::string::npos)
        << prompts_.messages().back();
    EXPECT_EQ(testing::readFile(mp3) == before, answer == platform::Answer::No);
  }
  // This holds only if both questions were asked in both rounds.
  EXPECT_TRUE(prompts_.allAnswersUsed());
}

// A damaged file of each new kind: refused with the message and a reason, the store erased.
struct Damage {
  const char* name;
  const char* ext;
  // Every {out} is replaced by the quoted path, because some commands write a file and then damage
  // it.
  const char* make;  // writes {out}
};

class DamagedFileTest : public ExportTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedFileTest, IsRefusedWithAReason) {
  const Damage& d = GetParam();
  const std::string path = dir_.path(std::string("bad.") + d.ext).string();
  std::string cmd = d.make;
  // The search restarts from the start each time, since a replacement changes the string's length.
  for (auto at = cmd.find("{out}"); at != std::string::npos; at = cmd.find("{out}"))
    cmd.replace(at, 5, shellQuoted(path));
  ASSERT_TRUE(run(dir_, cmd));
  const auto outcome = open(state_, path);
  EXPECT_EQ(outcome.result, fileio::OpenResult::Failed);
  EXPECT_FALSE(outcome.reason.empty());
  // The user sees exactly one generic message, while the detail goes to outcome.reason.
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{fileio::kNotAudioFile});
  EXPECT_EQ(state_.doc.audioBytes, 0);
}

// truncate cuts a 2 s FLAC short at 60000 bytes. dd with conv=notrunc overwrites 16 bytes at
// offset 20000 and keeps the file's length. The last case makes a zero-length file.
const Damage kDamages[] = {
    {"TruncatedFlac", "flac",
     "sox -n -r 44100 -c 2 -b 16 {out} synth 2 sine 440 && truncate -s 60000 {out}"},
    {"OggWithADamagedPage", "ogg",
     "ffmpeg -v error -y -f lavfi -i sine=d=3 -c:a libvorbis {out} && "
     "printf 'XXXXXXXXXXXXXXXX' | dd of={out} bs=1 seek=20000 conv=notrunc status=none"},
    {"Mp3AllGarbage", "mp3", "head -c 100000 /dev/urandom > {out}"},
    {"EmptyFlac", "flac", ": > {out}"},
};

// Test names come from Damage::name, so each name must be unique and usable as an identifier.
INSTANTIATE_TEST_SUITE_P(Kinds, DamagedFileTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// A WAV that neither the native reader nor the importer reads: the reader's message, with both
// reasons after it.
TEST_F(ExportTest, AWavNeitherReaderTakesShowsTheNativeMessage) {
  Bytes junk;
  testing::putText(junk, "RIFF");
  testing::putLe(junk, 1000, 4);
  testing::putText(junk, "WAVEjunkjunkjunkjunk");
  // The 28 bytes written are padded with 7s to 1008. That is 8 header bytes plus the declared
  // 1000, so the RIFF size is consistent while no usable chunk follows.
  junk.resize(1008, 7);
  const std::string path = dir_.write("junk.wav", junk);
  const auto outcome = open(state_, path);
  EXPECT_EQ(outcome.result, fileio::OpenResult::Failed);
  ASSERT_EQ(prompts_.messages().size(), 1U);
  EXPECT_EQ(prompts_.messages()[0], "Unknown WAV format");
  // A ". " in the reason is how the test sees two readers' reasons joined into one string.
  EXPECT_NE(outcome.reason.find(". "), std::string::npos) << outcome.reason;
}

}  // namespace
}  // namespace kelvora
