// The Save command and the save-changes prompt: layouts, names, questions and failures.

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "fileio/command_fixture.h"
#include "fileio/writers.h"
#include "support/watching_loop.h"

namespace kelvora {
// gtest calls this when it prints an InfoTag in a failure message, as in the otherTags comparison
// further down; the body goes through PrintToString so that its zero bytes and unterminated text
// are shown.
void PrintTo(const InfoTag& tag, std::ostream* os) {
  *os << tag.id << ':' << ::testing::PrintToString(tag.body);
}
}  // namespace kelvora

namespace kelvora::fileio {
namespace {

using platform::Answer;
using testing::Bytes;

using testing::be32At;
using testing::le32At;

// Adds a ramp loader to the command fixture, whose scratch dir, state, services and scripted
// prompts every test here uses.
class SaveTest : public testing::CommandTest {
 protected:
  // A loaded 16-bit stereo document of `frames` frames of a ramp.
  Bytes loadStereo(std::size_t frames, std::uint32_t rate = 44100) {
    // Sample i is i * 101 cut to 16 bits, so neighbouring words and their two bytes differ and a
    // swapped byte order or shifted frame shows. Past sample 324 the product wraps; for 1000
    // frames the last value, 1999 * 101 = 201899, becomes 201899 - 3 * 65536 = 5291.
    std::vector<std::int16_t> s(frames * 2);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(i * 101);
    const Bytes data = testing::le16(s);
    // The returned little-endian bytes are what the store should hold after this open and what a
    // saved data chunk should contain.
    EXPECT_EQ(openBytes("in.wav", testing::canonicalWav(2, rate, 16, data)), OpenResult::Loaded);
    return data;
  }
};

TEST_F(SaveTest, WavLayoutPutsTagsFirstAndAllTheAudio) {
  const Bytes data = loadStereo(1000);
  const std::string out = dir.path("out.wav").string();
  ASSERT_TRUE(saveTo(state, services, out));
  const Bytes f = testing::readFile(out);

  EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "RIFF");
  EXPECT_EQ(le32At(f, 4), f.size() - 8);
  EXPECT_EQ(std::string(f.begin() + 12, f.begin() + 16), "LIST");
  // Each sub-chunk is an 8-byte header plus "Unknown" and its zero, 8 bytes: 4 + 4 * 16 = 68, so
  // the LIST chunk ends at 12 + 8 + 68 = 88, where fmt starts.
  EXPECT_EQ(le32At(f, 16), 68u);  // "INFO" and four 16-byte sub-chunks of "Unknown"
  EXPECT_EQ(std::string(f.begin() + 20, f.begin() + 28), "INFOIART");
  EXPECT_EQ(std::string(f.begin() + 88, f.begin() + 92), "fmt ");
  // An 18-byte fmt body puts the data header at 88 + 8 + 18 = 114 and the first sample at 122.
  EXPECT_EQ(le32At(f, 92), 18u);
  EXPECT_EQ(f[96], 1);                    // PCM
  EXPECT_EQ(f[98], 2);                    // channels
  EXPECT_EQ(le32At(f, 100), 44100u);      // rate
  // Byte rate is rate times block align: 44100 * 4 = 176400, with 4 = 2 channels * 2 bytes.
  EXPECT_EQ(le32At(f, 104), 44100u * 4);  // bytes per second
  EXPECT_EQ(f[108], 4);                   // block align
  EXPECT_EQ(f[110], 16);                  // bits
  EXPECT_EQ(std::string(f.begin() + 114, f.begin() + 118), "data");
  EXPECT_EQ(le32At(f, 118), data.size());
  EXPECT_EQ(Bytes(f.begin() + 122, f.end()), data);
}

TEST_F(SaveTest, InfoSubChunksArePaddedToEvenLength) {
  struct Case {
    std::string text;
    std::size_t subChunk;
  };
  // Each size is the 8-byte header, the text, its zero and a pad byte when text plus zero is odd:
  // "abc" is 8 + 4, "abcd" 8 + 5 + 1, "" 8 + 1 + 1 and 300 x's 8 + 301 + 1.
  for (const Case& c : {Case{"abc", 8 + 3 + 1}, Case{"abcd", 8 + 4 + 2}, Case{"", 8 + 2},
                        Case{std::string(300, 'x'), 8 + 300 + 2}}) {
    // Reloading each round restores the four tags to "Unknown", so only the artist differs between
    // rounds.
    loadStereo(10);
    state.doc.tagArtist = c.text;
    const std::string out = dir.path("tags.wav").string();
    ASSERT_TRUE(saveTo(state, services, out));
    const Bytes f = testing::readFile(out);
    // IART is the first sub-chunk, at 24; its size field holds the text and its zero but never the
    // pad byte.
    EXPECT_EQ(le32At(f, 28), c.text.size() + 1);
    // The title's INAM header follows IART right after the padded size, so a missing or extra pad
    // byte moves it.
    EXPECT_EQ(std::string(f.begin() + 24 + c.subChunk, f.begin() + 28 + c.subChunk), "INAM")
        << c.text.size();
    // Every tag survives a reload.
    state.doc.tagTitle = "T";
    state.doc.tagAlbum = "Al";
    state.doc.tagGenre = "Genre";
    ASSERT_TRUE(saveTo(state, services, out));
    ASSERT_EQ(openPath(out), OpenResult::Loaded);
    EXPECT_EQ(state.doc.tagArtist, c.text);
    EXPECT_EQ(state.doc.tagTitle, "T");
    EXPECT_EQ(state.doc.tagAlbum, "Al");
    EXPECT_EQ(state.doc.tagGenre, "Genre");
  }
}

TEST_F(SaveTest, ReloadGivesBackTheSameDocument) {
  struct Case {
    int channels, bits;
    std::uint32_t rate;
    std::size_t bytes;
  };
  // The odd byte counts take the padded data chunk through a reload: 2002 bytes are 1001 16-bit
  // mono frames, and 999 bytes of 8-bit mono need a pad byte.
  for (const Case c : {Case{2, 16, 44100, 4000}, Case{1, 16, 96000, 2002}, Case{2, 8, 22050, 1000},
                       Case{1, 8, 8000, 999}}) {
    Bytes data(c.bytes);
    // Bytes i * 7 + 3 wrap modulo 256, so the pattern repeats only every 256 bytes and a shift by
    // a frame is caught.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    ASSERT_EQ(openBytes("in.wav", testing::canonicalWav(c.channels, c.rate, c.bits, data)),
              OpenResult::Loaded);
    const std::string out = dir.path("again.wav").string();
    ASSERT_TRUE(saveTo(state, services, out));
    ASSERT_EQ(openPath(out), OpenResult::Loaded);
    EXPECT_EQ(state.doc.channels, c.channels);
    EXPECT_EQ(state.doc.bitsPerSample, c.bits);
    EXPECT_EQ(state.doc.sampleRate, static_cast<std::int32_t>(c.rate));
    EXPECT_EQ(state.doc.audioBytes, static_cast<std::int64_t>(c.bytes)) << c.bits << c.channels;
    EXPECT_EQ(storeBytes(c.bytes), data);
  }
}

TEST_F(SaveTest, AifLayoutAgreesWithTheSamples) {
  const Bytes data = loadStereo(500, 44100);
  const std::string out = dir.path("x.aif").string();
  ASSERT_TRUE(saveTo(state, services, out));
  const Bytes f = testing::readFile(out);
  // 54 header bytes: FORM's 12, COMM's 8 + 18, and SSND's 8-byte header plus its two 32-bit offset
  // and block-size fields.
  ASSERT_EQ(f.size(), 54 + data.size());
  EXPECT_EQ(std::string(f.begin(), f.begin() + 4), "FORM");
  EXPECT_EQ(be32At(f, 4), f.size() - 8);
  // COMM starts at 12, and its frame count follows the 8-byte header and the 2-byte channel count.
  EXPECT_EQ(be32At(f, 22), 500u);  // frames
  // The leading four bytes of COMM's 80-bit rate field, at 28, as written for 44100.
  EXPECT_EQ((Bytes(f.begin() + 28, f.begin() + 32)), (Bytes{64, 14, 172, 68}));
  // SSND's size counts its offset and block-size fields as well as the samples.
  EXPECT_EQ(be32At(f, 42), data.size() + 8);
  for (std::size_t i = 0; i < data.size(); i += 2) {  // big-endian words
    ASSERT_EQ(f[54 + i], data[i + 1]);
    ASSERT_EQ(f[55 + i], data[i]);
  }
  // After the save the document holds the AIF header it wrote, whose byte 8 starts the form type,
  // and takes the AIF kind.
  EXPECT_EQ(state.doc.headerBytes[8], 'A');
  EXPECT_EQ(state.doc.fileKind, "aif");

  // Each rate goes through the 80-bit field and back; 100 frames of 16-bit stereo are 400 bytes.
  for (std::uint32_t rate : {22050u, 8000u, 96000u}) {
    loadStereo(100, rate);
    ASSERT_TRUE(saveTo(state, services, out));
    ASSERT_EQ(openPath(out), OpenResult::Loaded);
    EXPECT_EQ(state.doc.sampleRate, static_cast<std::int32_t>(rate));
    EXPECT_EQ(state.doc.audioBytes, 400);
  }
}

TEST_F(SaveTest, OnlySixteenBitStereoGoesToAif) {
  ASSERT_EQ(openBytes("m.wav", testing::canonicalWav(1, 44100, 16, Bytes(100, 1))),
            OpenResult::Loaded);
  // Set so the refusal can be seen to leave it as it was.
  state.doc.modified = true;
  const std::string caption = state.texts.caption;
  const std::string out = dir.path("m.aif").string();
  EXPECT_FALSE(saveTo(state, services, out));
  EXPECT_EQ(prompts.messages().back(), kOnlyStereoAif);
  EXPECT_TRUE(state.doc.modified);
  EXPECT_EQ(state.texts.caption, caption);
  EXPECT_FALSE(std::filesystem::exists(out));
  // Refused before the wait panel would have been shown.
  EXPECT_FALSE(state.waitPanelVisible);
  // Refused before anything changed: the document is still the WAV it was.
  EXPECT_EQ(state.doc.fileKind, "wav");
}

TEST_F(SaveTest, SaveMarksTheDocumentSavedButKeepsItsName) {
  loadStereo(10);
  state.doc.modified = true;
  const std::string out = dir.path("Other Name.WAV").string();
  // The upper-case extension needs no ".wav" added, so the file is written under exactly this
  // name.
  prompts.choose(out);
  ASSERT_TRUE(save(state, services));
  EXPECT_EQ(prompts.shown()[0].kind, "save");
  EXPECT_EQ(prompts.shown()[0].text, kSaveFilter);
  EXPECT_EQ(prompts.shown()[0].filterIndex, 1);
  EXPECT_FALSE(state.doc.modified);
  // The caption names the path written, while docName keeps the name of the file last opened.
  EXPECT_EQ(state.texts.caption, "Kelvora  | File:: " + out);
  EXPECT_EQ(state.doc.docName, "in.wav");     // names the file last opened
  EXPECT_TRUE(std::filesystem::exists(out));  // the case of the name is kept
}

TEST_F(SaveTest, NamesOfKindsSaveDoesNotWriteGetWav) {
  // Going by these cases, ".wav" is added unless the name ends in wav, aif, aiff, mp3, flac or ogg
  // in any case; ".opus" gets it added, and "mywav" has no dot so it does too.
  EXPECT_EQ(savePathFor("/a/song"), "/a/song.wav");
  EXPECT_EQ(savePathFor("/a/song.opus"), "/a/song.opus.wav");
  EXPECT_EQ(savePathFor("/a/song.mp3"), "/a/song.mp3");
  EXPECT_EQ(savePathFor("/a/song.flac"), "/a/song.flac");
  EXPECT_EQ(savePathFor("/a/song.ogg"), "/a/song.ogg");
  EXPECT_EQ(savePathFor("/a/song.WAV"), "/a/song.WAV");
  EXPECT_EQ(savePathFor("/a/song.Aif"), "/a/song.Aif");
  EXPECT_EQ(savePathFor("/a/song.aiff"), "/a/song.aiff");
  EXPECT_EQ(savePathFor("/a/mywav"), "/a/mywav.wav");
}

TEST_F(SaveTest, ReplacingAFileIsAskedAboutTheNameWritten) {
  loadStereo(10);
  const std::string existing = dir.write("keep.wav", Bytes{'o', 'l', 'd'});
  // The dialog is shown()[0]; the replace question on the file with ".wav" added is shown()[1] and
  // the only message.
  prompts.choose(dir.path("keep").string());  // ".wav" is added, and that file exists
  prompts.answer(Answer::No);
  EXPECT_FALSE(save(state, services));
  ASSERT_EQ(prompts.messages().size(), 1u);
  EXPECT_EQ(prompts.shown()[1].text, "File exists. Do you want to replace the existing file?");
  EXPECT_EQ(prompts.shown()[1].title, "File already exists");
  EXPECT_EQ(testing::readFile(existing), (Bytes{'o', 'l', 'd'}));

  prompts.choose(existing);
  prompts.answer(Answer::Yes);
  EXPECT_TRUE(save(state, services));
  // The same 122-byte header as the layout test plus 10 frames of 4 bytes each.
  EXPECT_EQ(testing::readFile(existing).size(), 122u + 40);

  // A cancelled dialog writes nothing and leaves the document modified.
  prompts.choose(std::nullopt);  // cancelled
  state.doc.modified = true;
  EXPECT_FALSE(save(state, services));
  EXPECT_TRUE(state.doc.modified);
  EXPECT_EQ(prompts.unexpected(), 0);
}

TEST_F(SaveTest, EraseThenSaveWritesTheOldFormatWithoutSamples) {
  ASSERT_EQ(openBytes("m.wav", testing::canonicalWav(1, 8000, 8, Bytes(100, 1))),
            OpenResult::Loaded);
  // With the samples gone, the saved file still carries the channels, bits and rate of the open.
  erase(state.doc);
  const std::string out = dir.path("blank.wav").string();
  ASSERT_TRUE(saveTo(state, services, out));
  ASSERT_EQ(openPath(out), OpenResult::Loaded);
  EXPECT_EQ(state.doc.channels, 1);
  EXPECT_EQ(state.doc.bitsPerSample, 8);
  EXPECT_EQ(state.doc.sampleRate, 8000);
  EXPECT_EQ(state.doc.audioBytes, 0);
}

TEST_F(SaveTest, FailedSaveLeavesTheOldFileAndSaysWhy) {
  // 100000 frames of 4 bytes, far beyond the 64 KiB limit set below.
  loadStereo(100000);  // 400 kB
  state.doc.modified = true;
  const std::string existing = dir.write("old.wav", Bytes(1000, 9));

  // The file-size limit makes the write fail part-way, as a full disk would.
  struct sigaction ignore {
  }, old{};
  // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignored, the write
  // fails with an error instead.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  const bool written = saveTo(state, services, existing).written;
  // The limit and handler are restored right after the save so that the rest of the test and later
  // tests write freely.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);

  EXPECT_FALSE(written);
  EXPECT_EQ(testing::readFile(existing), Bytes(1000, 9));
  EXPECT_TRUE(state.doc.modified);
  ASSERT_FALSE(prompts.messages().empty());
  // The message names the file that could not be written.
  EXPECT_NE(prompts.messages().back().find(existing), std::string::npos);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path("")),
                          std::filesystem::directory_iterator()),
            2);  // in.wav and old.wav

  // A missing folder fails too, again named in the message, and the wait panel is hidden
  // afterwards.
  EXPECT_FALSE(saveTo(state, services, dir.path("no/such/folder/x.wav").string()));
  EXPECT_NE(prompts.messages().back().find("no/such/folder/x.wav"), std::string::npos);
  EXPECT_FALSE(state.waitPanelVisible);
}

// A save yields once more when its new file is written and on disk, before the file takes the
// target's place: a command stopped at that yield leaves the target as it was. WAV and AIF alike.
TEST_F(SaveTest, YieldsWithItsFileWrittenBeforeItReplacesTheTarget) {
  loadStereo(1000);
  for (const char* name : {"old.wav", "old.aif"}) {
    SCOPED_TRACE(name);
    // Rewritten each round, so the AIF round starts from the same three bytes.
    const std::string target = dir.write(name, Bytes{'o', 'l', 'd'});
    testing::WatchingLoop watched;
    std::vector<bool> targetOldAtYield;
    // At each yield of the watched loop this records whether the target still holds its three old
    // bytes; one entry per yield.
    watched.onYield = [&] {
      targetOldAtYield.push_back(testing::readFile(target) == Bytes{'o', 'l', 'd'});
    };
    // The same scripted prompts with the watching loop in place of the fixture's.
    platform::Services watchedServices{prompts, watched};
    ASSERT_TRUE(saveTo(state, watchedServices, target).written);
    // The wait panel's two yields, and the one before the file is put in place.
    EXPECT_EQ(targetOldAtYield, (std::vector<bool>{true, true, false}));
  }
}

// A WAV whose LIST/INFO chunk holds the given sub-chunks (id and body bytes), in that order.
Bytes taggedWav(const std::vector<InfoTag>& tags) {
  Bytes info;
  testing::putText(info, "INFO");
  for (const auto& t : tags) {
    // testing::chunk frames each body, so the unterminated body is kept as it is.
    const Bytes c = testing::chunk(t.id, Bytes(t.body.begin(), t.body.end()));
    info.insert(info.end(), c.begin(), c.end());
  }
  // LIST comes first, then 16-bit stereo 44100 Hz fmt and two frames of data.
  return testing::riff({testing::chunk("LIST", info),
                        testing::chunk("fmt ", testing::fmtBody(1, 2, 44100, 16)),
                        testing::chunk("data", testing::le16({1, 2, 3, 4}))});
}

TEST_F(SaveTest, EveryInfoTagAndTheTrackComeBackAfterOpenAndSave) {
  using namespace std::string_literals;
  const InfoTag comment{"ICMT", "A comment\0"s}, copyright{"ICOP", "(c) Kel\0"s},
      software{"ISFT", "Lavf59.27.100\0"s}, date{"ICRD", "2024\0"s}, part{"IPRT", "7\0"s},
      unterminated{"IENG", "abc"s}, artist{"IART", "Art\0"s}, track{"ITRK", "3\0"s};
  struct Case {
    const char* name;
    std::vector<InfoTag> tags;
    std::string newTrack;              // set before the save when not empty
    std::vector<InfoTag> othersAfter;  // after reopening the saved file
    std::string trackAfter;
  };
  // IART, INAM and the two other fixed tags are read into the document's four fields; every other
  // sub-chunk lands in otherTags, which is compared after the reopen.
  const std::vector<Case> cases = {
      // As ffmpeg writes: the track as IPRT; the saved file adds ITRK after the four.
      {"track as IPRT",
       {artist, comment, copyright, date, part, software},
       "",
       {{"ITRK", "7\0"s}, comment, copyright, date, part, software},
       "7"},
      {"track as ITRK, changed",
       {comment, track, unterminated},
       "4",
       {comment, {"ITRK", "4\0"s}, unterminated},
       "4"},
      {"no track, one set", {comment}, "5", {{"ITRK", "5\0"s}, comment}, "5"},
      {"four tags only", {artist}, "", {}, "1"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(openBytes("tagged.wav", taggedWav(c.tags)), OpenResult::Loaded) << c.name;
    // The track is changed after the open and before the save.
    if (!c.newTrack.empty()) state.doc.tagTrack = c.newTrack;
    const std::string out = dir.path("saved.wav").string();
    ASSERT_TRUE(saveTo(state, services, out)) << c.name;
    ASSERT_EQ(openPath(out), OpenResult::Loaded) << c.name;
    EXPECT_EQ(state.doc.tagArtist, c.tags[0].id == "IART" ? "Art" : "Unknown") << c.name;
    EXPECT_EQ(state.doc.tagTrack, c.trackAfter) << c.name;
    // The track as the document holds it stands where it was, or right after the four.
    EXPECT_EQ(state.doc.otherTags, c.othersAfter) << c.name;
    if (c.othersAfter.empty()) {
      // Nothing beyond the four: "INFO", IART "Art" and three "Unknown", then the format.
      const Bytes f = testing::readFile(out);
      // IART "Art" and its zero make 8 + 4 = 12 bytes, three "Unknown" sub-chunks 16 each, and
      // "INFO" 4, so fmt starts at 12 + 8 + 64 = 84.
      EXPECT_EQ(le32At(f, 16), 4u + 12 + 3 * 16);
      EXPECT_EQ(std::string(f.begin() + 84, f.begin() + 88), "fmt ");
    }
  }
}

TEST_F(SaveTest, ByteRateThatDoesNotFitIsRefused) {
  loadStereo(10);
  const std::string existing = dir.write("fast.wav", Bytes{'o', 'l', 'd'});
  // At 4 bytes per frame the byte rate, 2147483647 * 4, does not fit fmt's 32-bit field.
  state.doc.sampleRate = 2147483647;
  const SaveOutcome refused = saveTo(state, services, existing);
  EXPECT_FALSE(refused.written);
  EXPECT_EQ(refused.reason,
            "A sample rate of 2147483647 Hz is too high for a 16-bit stereo WAV file");
  EXPECT_EQ(prompts.messages().back(), "The file " + existing + " could not be saved.");
  EXPECT_EQ(testing::readFile(existing), (Bytes{'o', 'l', 'd'}));

  // 8-bit mono at that rate has a byte rate that fits, and comes back as it was.
  ASSERT_EQ(openBytes("m.wav", testing::canonicalWav(1, 2147483647u, 8, Bytes(10, 1))),
            OpenResult::Loaded);
  ASSERT_TRUE(saveTo(state, services, existing));
  ASSERT_EQ(openPath(existing), OpenResult::Loaded);
  EXPECT_EQ(state.doc.sampleRate, 2147483647);
}

TEST_F(SaveTest, LossesOfASaveAreNamed) {
  using namespace std::string_literals;
  Bytes deep;
  // 12 bytes are two 24-bit stereo frames.
  for (int i = 0; i < 12; ++i) deep.push_back(static_cast<std::uint8_t>(i));
  // 16 bytes are four 32-bit float mono samples.
  Bytes floats(16, 0);
  const Bytes pcm16 = testing::le16({1, 2, 3, 4});
  const auto withExtra = [&](const Bytes& c) {
    return testing::riff({testing::chunk("fmt ", testing::fmtBody(1, 2, 44100, 16)), c,
                          testing::chunk("data", pcm16)});
  };
  Bytes adtl;
  testing::putText(adtl, "adtl");
  struct Case {
    const char* name;
    Bytes file;
    std::string target;
    std::vector<std::string> losses;
  };
  const std::vector<Case> cases = {
      {"16-bit to WAV", testing::canonicalWav(2, 44100, 16, pcm16), "x.wav", {}},
      {"24-bit",
       testing::canonicalWav(2, 44100, 24, deep),
       "x.wav",
       {"24-bit samples become 16-bit"}},
      {"float",
       testing::riff({testing::chunk("fmt ", testing::fmtBody(3, 1, 44100, 32)),
                      testing::chunk("data", floats)}),
       "x.wav",
       {"32-bit float samples become 16-bit"}},
      {"tags to WAV", taggedWav({{"ICMT", "c\0"s}}), "x.wav", {}},
      {"tags to AIF",
       taggedWav({{"ICMT", "c\0"s}}),
       "x.aif",
       {"the tags are not kept: AIF files hold none"}},
      {"other chunks",
       withExtra(testing::chunk("bext", Bytes(10, 0))),
       "x",
       {"the chunks 'bext' are not kept"}},
      {"labels",
       withExtra(testing::chunk("LIST", adtl)),
       "x.wav",
       {"the chunks 'LIST adtl' are not kept"}},
      {"padding", withExtra(testing::chunk("JUNK", Bytes(10, 0))), "x.wav", {}},
  };
  for (const auto& c : cases) {
    const OpenOutcome opened = openBytes("in.wav", c.file);
    ASSERT_EQ(opened.result, OpenResult::Loaded) << c.name;
    // The chunks held from the open, together with the target's extension, decide the list; a
    // target that keeps everything lists nothing.
    EXPECT_EQ(saveLosses(state.doc, opened.held, c.target), c.losses) << c.name;
  }
  // A conversion to mono after the open is a loss too.
  const OpenOutcome opened = openBytes("in.wav", testing::canonicalWav(2, 44100, 16, pcm16));
  // Losses are judged against the document as it is now, not only as it was opened.
  state.doc.channels = 1;
  EXPECT_EQ(saveLosses(state.doc, opened.held, "x.wav"),
            std::vector<std::string>{"2 channels become 1"});
}

TEST_F(SaveTest, SaveChangesPrompt) {
  loadStereo(10);
  const std::string out = dir.path("saved.wav").string();
  struct Case {
    const char* name;
    std::string kind;
    bool modified;
    std::optional<Answer> answer;
    // Given only after a Yes, which opens the save dialog.
    std::optional<std::string> saveAs;  // the save dialog's answer after Yes
    bool modifiedAfter, cancelledAfter, asked;
  };
  // Unmodified or MP3 documents get no question; No drops the changes; Cancel, or Yes with a
  // cancelled dialog, cancels the close and keeps them.
  const std::vector<Case> cases = {
      {"unmodified", "wav", false, {}, {}, false, false, false},
      {"mp3", "MP3", true, {}, {}, true, false, false},
      {"no", "wav", true, Answer::No, {}, false, false, true},
      {"cancel", "wav", true, Answer::Cancel, {}, true, true, true},
      {"yes", "wav", true, Answer::Yes, out, false, false, true},
      {"yes, dialog cancelled", "wav", true, Answer::Yes, std::nullopt, true, true, true},
  };
  for (const auto& c : cases) {
    state.doc.fileKind = c.kind;
    state.doc.modified = c.modified;
    // Preset to the opposite of the expected value so that each case shows the prompt setting it.
    state.doc.closeCancelled = !c.cancelledAfter;
    const std::size_t before = prompts.shown().size();
    if (c.answer) prompts.answer(*c.answer);
    if (c.answer == Answer::Yes) prompts.choose(c.saveAs);
    saveChangesPrompt(state, services);
    EXPECT_EQ(state.doc.modified, c.modifiedAfter) << c.name;
    EXPECT_EQ(state.doc.closeCancelled, c.cancelledAfter) << c.name;
    EXPECT_EQ(prompts.shown().size() > before, c.asked) << c.name;
    if (c.asked) {
      // The question names docName, "in.wav" from the load, whatever the kind set above.
      EXPECT_EQ(prompts.shown()[before].text, "Do you want to save changes to in.wav ?");
      EXPECT_EQ(prompts.shown()[before].title, "Save Changes?");
      EXPECT_EQ(prompts.shown()[before].buttons, platform::Buttons::YesNoCancel);
    }
  }
  // Only the plain Yes case writes this file.
  EXPECT_TRUE(std::filesystem::exists(out));
  EXPECT_EQ(prompts.unexpected(), 0);
}

}  // namespace
}  // namespace kelvora::fileio
