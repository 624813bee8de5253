// The Open command: what a WAV or AIF load leaves in the document, and every way it can fail.

#include <cmath>
#include <filesystem>
#include <fstream>

#include "core/numeric.h"
#include "fileio/command_fixture.h"
#include "fileio/properties.h"
#include "fileio/wav_reader.h"

namespace kelvora::fileio {
namespace {

using platform::Answer;
using testing::Bytes;
using testing::chunk;
using testing::fmtBody;
using testing::riff;

// Adds nothing to testing::CommandTest; gtest builds a fresh fixture for each test below, so no
// document state carries from one test to the next.
class OpenTest : public testing::CommandTest {};

// Stereo 16-bit samples of a ramp, frames * 2 words.
std::vector<std::int16_t> ramp(std::size_t words) {
  // The product is taken in size_t and narrowed to int16_t, which keeps the low 16 bits. So i = 0
  // still gives -20000 and i = 1 gives -19963, and the ramp wraps rather than clipping once it
  // passes 32767.
  std::vector<std::int16_t> s(words);
  for (std::size_t i = 0; i < words; ++i) s[i] = static_cast<std::int16_t>(i * 37 - 20000);
  return s;
}

TEST_F(OpenTest, CanonicalWavFillsTheDocument) {
  // 44100 * 21 / 2 = 463050 frames. At 44100 Hz that is 10.5 s, and the data is 463050 * 2 * 2 =
  // 1,852,200 bytes.
  const std::size_t frames = 44100 * 21 / 2;  // 10.5 s
  const Bytes data = testing::le16(ramp(frames * 2));
  const Bytes file = testing::canonicalWav(2, 44100, 16, data);
  state.doc.modified = true;  // cleared by the load; the prompt is answered No
  prompts.answer(Answer::No);
  // ASSERT rather than EXPECT, so none of the document checks below run on a failed load.
  ASSERT_EQ(openBytes("Tone.WAV", file), OpenResult::Loaded);

  const Document& doc = state.doc;
  EXPECT_EQ(doc.fileKind, "wav");
  EXPECT_EQ(doc.docName, "Tone.WAV");
  EXPECT_EQ(doc.sourceFile, doc.filePath);
  EXPECT_EQ(state.texts.caption, "Kelvora  | File:: " + doc.filePath);
  EXPECT_EQ(doc.channels, 2);
  EXPECT_EQ(doc.bitsPerSample, 16);
  EXPECT_EQ(doc.sampleRate, 44100);
  // lengthSeconds is truncated to whole seconds while lengthTicks keeps the fraction: 10.5 s gives
  // 10 and 10.5. The texts "0:10" and "10" and the 10000 ms span all follow the truncated value.
  EXPECT_FLOAT_EQ(doc.lengthSeconds, 10);
  EXPECT_FLOAT_EQ(doc.lengthTicks, 10.5f);
  EXPECT_EQ(state.texts.total, "0:10");
  EXPECT_EQ(state.texts.duration, "10");
  EXPECT_EQ(state.texts.sampRate, "44100");
  EXPECT_EQ(state.texts.channels, "Stereo");
  EXPECT_EQ(state.texts.bitRate, "16 BITS");
  EXPECT_EQ(state.texts.prevTip0, "Rewind");
  EXPECT_EQ(state.texts.nextTip, "Fast Forward");
  EXPECT_EQ(state.view.spanMs, 10000);
  EXPECT_EQ(state.view.viewStart, 0);
  // lastWord and the store's upper bound both equal the 1,852,200 data bytes.
  EXPECT_EQ(doc.lastWord, static_cast<std::int64_t>(data.size()));
  EXPECT_EQ(doc.samples.upper(), doc.lastWord);
  // canonicalWav puts a 44-byte header before the data, so this asks for dataBytes = data.size() -
  // 8.
  EXPECT_EQ(doc.dataBytes, static_cast<std::int64_t>(file.size()) - 52);
  EXPECT_EQ(doc.audioBytes, static_cast<std::int64_t>(data.size()));
  EXPECT_FALSE(doc.largeFile);
  EXPECT_FALSE(doc.modified);
  EXPECT_FALSE(state.waitPanelVisible);
  EXPECT_TRUE(doc.pendingPath.empty());
  // headerBytes keeps the file's leading bytes: index 0 is the R of RIFF, and index 34 is the
  // canonical header's bits-per-sample field.
  EXPECT_EQ(doc.headerBytes[0], 'R');
  EXPECT_EQ(doc.headerBytes[34], 16);
  EXPECT_EQ(storeBytes(data.size()), data);  // unshifted, nothing lost at either end
  // samples is indexed in words while lastWord counts bytes, so this index lies past the 926,100
  // loaded words.
  EXPECT_EQ(doc.samples[doc.lastWord], 0);   // the silent half
  EXPECT_EQ(prompts.unexpected(), 0);
}

TEST_F(OpenTest, LengthFollowsFormat) {
  struct Case {
    int channels, bits;
    std::uint32_t rate;
    std::size_t dataBytes;
    float ticks;
    int storeBits;
  };
  // Worked lengths: 48000 bytes of mono 16-bit at 8000 Hz is 24000 samples, or 3 s. 44100 mono
  // 8-bit bytes at 22050 Hz is 2 s. 110250 stereo 8-bit bytes at 11025 Hz is 5 s. 8000 bytes of
  // 4-bit is 16000 samples, or 2 s.
  for (const Case c : {Case{1, 16, 8000, 16000 * 3, 3.0f, 16}, Case{1, 8, 22050, 22050 * 2, 2, 8},
                       Case{2, 8, 11025, 11025 * 2 * 5, 5, 8},
                       // 4-bit data loads as 8-bit bytes; the length counts two samples a byte.
                       Case{1, 4, 8000, 8000, 2, 8}}) {
    // Only sizes and header fields are checked, so the sample value is filler.
    const Bytes data(c.dataBytes, 0x80);
    ASSERT_EQ(openBytes("f.wav", testing::canonicalWav(c.channels, c.rate, c.bits, data)),
              OpenResult::Loaded);
    // Case has no name, so bits and channels are streamed to identify a failing row.
    EXPECT_FLOAT_EQ(state.doc.lengthTicks, c.ticks) << c.bits << "/" << c.channels;
    EXPECT_EQ(state.doc.bitsPerSample, c.storeBits);
    EXPECT_EQ(state.doc.lastWord, static_cast<std::int64_t>(c.dataBytes));
    EXPECT_EQ(state.doc.audioBytes, static_cast<std::int64_t>(c.dataBytes));
  }
}

TEST_F(OpenTest, ShortDocumentShowsZeroLength) {
  // 24000 bytes of stereo 16-bit at 10000 Hz is 6000 frames, or 0.6 s, which truncates to 0 s and
  // "0:00".
  ASSERT_EQ(openBytes("s.wav", testing::canonicalWav(2, 10000, 16, Bytes(24000, 1))),
            OpenResult::Loaded);  // 0.6 s
  EXPECT_EQ(state.texts.total, "0:00");
  EXPECT_FLOAT_EQ(state.doc.lengthSeconds, 0);
}

// The layout that writes LIST first with a stray "0" and 44 zero bytes counted in the data.
Bytes oldStyleWav(const Bytes& samples) {
  Bytes h;
  // The RIFF and LIST sizes start as zero placeholders and are patched once the layout is known.
  testing::putText(h, "RIFF");
  testing::putLe(h, 0, 4);
  testing::putText(h, "WAVELIST");
  testing::putLe(h, 0, 4);
  testing::putText(h, "INFO");
  // Each INFO entry is id, size counting the NUL, text, NUL, and a pad byte when the text length
  // is even. So "Ann" takes 12 bytes and "Blue" takes 14.
  for (const auto& [id, text] : std::vector<std::pair<std::string, std::string>>{
           {"IART", "Ann"}, {"INAM", "Blue"}, {"IPRD", "Unknown"}, {"IGNR", "Jazz"}}) {
    testing::putText(h, id);
    testing::putLe(h, text.size() + 1, 4);
    testing::putText(h, text);
    h.push_back(0);
    if (text.size() % 2 == 0) h.push_back(0);
  }
  // Only the low byte of the LIST size at offset 16 is patched. It counts from the end of that
  // field (offset 20) through the two bytes pushed next, so the stray "0" falls inside LIST. With
  // the four entries h is 80 bytes, giving 62.
  h[16] = static_cast<std::uint8_t>(h.size() + 2 - 20);
  h.push_back('0');
  h.push_back(0);
  const Bytes fmt = fmtBody(1, 2, 44100, 16);
  testing::putText(h, "fmt ");
  // The size field says 18, and two zero bytes follow the body as its extension.
  testing::putLe(h, 18, 4);
  h.insert(h.end(), fmt.begin(), fmt.end());
  testing::putLe(h, 0, 2);
  testing::putText(h, "data");
  const std::size_t d = samples.size();
  // The declared size counts the samples only, but 44 zero bytes come before them, so the chunk as
  // declared ends 44 bytes short of the last sample.
  testing::putLe(h, d, 4);
  // This is computed before the zeros and samples are appended, so the RIFF end matches the
  // declared end of the data chunk and not the end of the file.
  const std::size_t riffSize = h.size() + d - 8;
  // The RIFF size is written little-endian at offset 4, overwriting the placeholder.
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
  h.insert(h.end(), 44, 0);
  h.insert(h.end(), samples.begin(), samples.end());
  return h;
}

TEST_F(OpenTest, ListFirstFilesLoadWithTheirTags) {
  const Bytes samples = testing::le16(ramp(400));
  const Bytes file = oldStyleWav(samples);
  ASSERT_EQ(openBytes("old.wav", file), OpenResult::Loaded);
  const Document& doc = state.doc;
  EXPECT_EQ(doc.tagArtist, "Ann");
  EXPECT_EQ(doc.tagTitle, "Blue");
  EXPECT_EQ(doc.tagGenre, "Jazz");
  // The file has no track entry, yet tagTrack reads "1" after the load.
  EXPECT_EQ(doc.tagTrack, "1");
  EXPECT_EQ(doc.dataBytes, static_cast<std::int64_t>(file.size()) - 44);  // RIFF size + 8
  // The data chunk as declared: the 44 zero bytes, then all but the last 44 sample bytes.
  Bytes expected(44, 0);
  expected.insert(expected.end(), samples.begin(), samples.end() - 44);
  EXPECT_EQ(storeBytes(expected.size()), expected);
  // audioBytes is the 800 sample bytes, which equals the declared chunk size even though that
  // chunk starts with the 44 zeros.
  EXPECT_EQ(doc.audioBytes, static_cast<std::int64_t>(samples.size()));
}

TEST_F(OpenTest, ConvertedWavCountsAsSixteenBit) {
  Bytes s24;
  // Each 24-bit sample is i * 256, so its top two bytes are exactly i and the conversion to 16
  // bits loses nothing. 16000 samples in stereo at 8000 Hz is 1 s.
  for (int i = 0; i < 8000 * 2; ++i) testing::putLe(s24, static_cast<std::uint32_t>(i * 256), 3);
  const Bytes file = riff({chunk("fmt ", fmtBody(1, 2, 8000, 24)), chunk("data", s24)});
  ASSERT_EQ(openBytes("wide.wav", file), OpenResult::Loaded);
  EXPECT_EQ(state.doc.bitsPerSample, 16);
  EXPECT_EQ(state.texts.bitRate, "16 BITS");
  // The store counts converted bytes: 32000 rather than the 48000 raw bytes.
  EXPECT_EQ(state.doc.lastWord, 8000 * 2 * 2);
  EXPECT_FLOAT_EQ(state.doc.lengthTicks, 1.0f);
  // Subtracting 16000, one dropped byte per sample, puts dataBytes in the same relation to the
  // converted size as in the 16-bit case.
  EXPECT_EQ(state.doc.dataBytes, static_cast<std::int64_t>(file.size()) - 8000 * 2 - 52);
  // Sample 12345 was written as 12345 * 256, so it must convert back to exactly 12345.
  EXPECT_EQ(state.doc.samples[12345], 12345);
}

TEST_F(OpenTest, AifLoadsBigEndianSamplesAndHoldsAllOfThem) {
  Bytes data;
  // 88200 words is 44100 stereo frames, or 2 s at 22050 Hz.
  const auto samples = ramp(22050 * 2 * 2);  // 2 s stereo
  // The words are written big-endian; the element-wise comparison below proves the load swaps them
  // to host words.
  for (auto s : samples) testing::putBe(data, static_cast<std::uint16_t>(s), 2);
  ASSERT_EQ(openBytes("Song.aif", testing::aiff(2, 22050, 16, data)), OpenResult::Loaded);
  const Document& doc = state.doc;
  EXPECT_EQ(doc.sampleRate, 22050);
  EXPECT_EQ(doc.channels, 2);
  EXPECT_EQ(doc.bitsPerSample, 16);
  // dataBytes is data.size() - 36, that is 176,364 here. (176364 - 32) / 22050 / 4 is just under
  // 2, which truncates to 1.
  EXPECT_EQ(doc.dataBytes, static_cast<std::int64_t>(data.size()) - 36);
  EXPECT_FLOAT_EQ(state.doc.lengthSeconds, 1);  // (dataBytes - 32) / rate / 4, truncated
  EXPECT_EQ(doc.audioBytes, static_cast<std::int64_t>(data.size()));
  // The store may be larger than the audio, but it must hold every one of the 88200 words.
  EXPECT_GE(doc.lastWord + 1, static_cast<std::int64_t>(samples.size()));
  EXPECT_EQ(doc.samples.upper(), doc.lastWord);
  for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(doc.samples[i], samples[i]) << i;
  EXPECT_EQ(doc.docName, "Song.aif");
}

TEST_F(OpenTest, AifRatesDecodeForEveryRate) {
  for (double rate : {8000.0, 11025.0, 22050.0, 44100.0, 96000.0}) {
    // Each rate goes through the COMM chunk's extended-precision field and must come back as the
    // same value.
    ASSERT_EQ(openBytes("r.aif", testing::aiff(2, rate, 16, Bytes(400, 0))), OpenResult::Loaded);
    EXPECT_EQ(state.doc.sampleRate, rate);
  }
}

TEST_F(OpenTest, AifOffsetPastTheChunkDoesNotGrowTheStore) {
  Bytes file = testing::aiff(2, 44100, 16, Bytes(8, 1));
  // 0xFFFFFFFF puts the offset far past the 8-byte sound data. The load still succeeds, with no
  // audio and a store no larger than the file.
  for (int i = 0; i < 4; ++i) file[46 + i] = 0xFF;  // the SSND offset field
  ASSERT_EQ(openBytes("o.aif", file), OpenResult::Loaded);
  EXPECT_EQ(state.doc.audioBytes, 0);
  EXPECT_LE(state.doc.lastWord, static_cast<std::int64_t>(file.size()));
  EXPECT_EQ(state.texts.total, "0:00");
}

TEST_F(OpenTest, EightBitAifBecomesUnsigned) {
  const Bytes data = {0x00, 0x7F, 0x80, 0xFF, 0x01};  // signed: 0, 127, -128, -1, 1
  ASSERT_EQ(openBytes("e.aif", testing::aiff(1, 8000, 8, data)), OpenResult::Loaded);
  EXPECT_EQ(state.doc.bitsPerSample, 8);
  EXPECT_EQ(state.doc.audioBytes, 5);
  // Each byte is flipped in its top bit: 0x00 becomes 0x80, 0x7F becomes 0xFF, 0x80 becomes 0x00,
  // 0xFF becomes 0x7F and 0x01 becomes 0x81. This turns signed AIF bytes into the offset-binary
  // form of 8-bit WAV.
  EXPECT_EQ(storeBytes(5), (Bytes{0x80, 0xFF, 0x00, 0x7F, 0x81}));
}

TEST_F(OpenTest, FailedLoadsLeaveAnErasedDocumentNamingTheFile) {
  struct Case {
    const char* name;
    Bytes file;
    const char* message;
  };
  // The four cases are bytes with no RIFF header, a RIFF with no fmt chunk, a format tag no reader
  // knows, and a FORM header with nothing after it.
  const std::vector<Case> cases = {
      {"bad.wav", Bytes{'j', 'u', 'n', 'k'}, kNotValidWav},
      {"bad.wav", riff({chunk("data", Bytes(4, 0))}), kUnknownWavFormat},
      // A format neither the WAV reader nor the importer knows.
      {"odd.wav", riff({chunk("fmt ", fmtBody(0x199, 2, 44100, 16)), chunk("data", Bytes(10, 0))}),
       kUnknownWavFormat},
      {"bad.aif", Bytes{'F', 'O', 'R', 'M'}, "Not a valid AIF file!"},
  };
  for (const auto& c : cases) {
    // These stale values are set before each case to show what survives a failure. Channels, rate
    // and the 3 s duration stay, the title is reset and the modified mark is cleared.
    state.doc.channels = 1;
    state.doc.sampleRate = 12345;
    state.doc.lengthSeconds = 3;
    state.doc.tagTitle = "Old";
    state.doc.modified = true;
    prompts.answer(Answer::No);
    ASSERT_EQ(openBytes(c.name, c.file), OpenResult::Failed) << c.name;
    const Document& doc = state.doc;
    EXPECT_EQ(prompts.messages().back(), c.message);
    // Even on failure the document names the file that was tried, and its kind comes from that
    // file's name.
    EXPECT_EQ(doc.filePath, dir.path(c.name).string());
    EXPECT_EQ(doc.fileKind, fileKindOf(c.name));
    // The erased store has a bound of 500 whatever the size of the failed file.
    EXPECT_EQ(doc.lastWord, 500);
    EXPECT_EQ(doc.samples.upper(), 500);
    EXPECT_EQ(doc.audioBytes, 0);
    EXPECT_EQ(doc.channels, 1);
    EXPECT_EQ(doc.sampleRate, 12345);
    EXPECT_EQ(doc.tagTitle, "Unknown");
    EXPECT_EQ(state.texts.duration, "3");
    EXPECT_FALSE(doc.modified);
    EXPECT_FALSE(state.waitPanelVisible);
  }
  // A path never written to fails with the same WAV message as unreadable content.
  ASSERT_EQ(openPath(dir.path("missing.wav").string()), OpenResult::Failed);
  EXPECT_EQ(prompts.messages().back(), kNotValidWav);
  EXPECT_EQ(prompts.unexpected(), 0);
}

TEST_F(OpenTest, KindsThatAreNotDecodedLeaveATwoWordStore) {
  for (const char* name : {"song.mp3", "notes.txt", "track02.cda", "clip.wma"}) {
    state.doc.tagAlbum = "Old";
    // The 100 bytes are never decoded. Each of these kinds returns NotDecoded and leaves a
    // two-word store with lastWord 10 and a reset album tag.
    ASSERT_EQ(openBytes(name, Bytes(100, 1)), OpenResult::NotDecoded) << name;
    EXPECT_EQ(state.doc.samples.size(), 2u);
    EXPECT_EQ(state.doc.lastWord, 10);
    EXPECT_EQ(state.doc.audioBytes, 0);
    EXPECT_EQ(state.doc.tagAlbum, "Unknown");
    EXPECT_EQ(state.doc.fileKind, fileKindOf(name));
  }
  EXPECT_EQ(state.texts.prevTip0, "Rewind");  // the last was WMA
  // After a CDA file the transport tips switch to track navigation; prevTip0 and prevTip1 are
  // separate texts.
  ASSERT_EQ(openBytes("track02.cda", Bytes(4, 0)), OpenResult::NotDecoded);
  EXPECT_EQ(state.texts.prevTip0, "Previos Track");
  EXPECT_EQ(state.texts.prevTip1, "Previous Track");
  EXPECT_EQ(state.texts.nextTip, "Next Track");
}

TEST_F(OpenTest, DialogStartsAtTheFilterOfTheCurrentKind) {
  const std::string path = dir.write("d.aif", testing::aiff(2, 44100, 16, Bytes(40, 0)));
  // With the current kind "mp3" the dialog opens at filter index 3. After an aif has loaded, the
  // next one opens at index 2.
  state.doc.fileKind = "mp3";
  prompts.choose(path);
  ASSERT_EQ(fileio::open(state, services), OpenResult::Loaded);
  // Nothing is modified, so the dialog is the only prompt shown.
  ASSERT_EQ(prompts.shown().size(), 1u);
  EXPECT_EQ(prompts.shown()[0].kind, "open");
  EXPECT_EQ(prompts.shown()[0].text, kOpenFilter);
  EXPECT_EQ(prompts.shown()[0].filterIndex, 3);

  prompts.choose(path);
  ASSERT_EQ(fileio::open(state, services), OpenResult::Loaded);
  EXPECT_EQ(prompts.shown()[1].filterIndex, 2);  // now "aif"
}

TEST_F(OpenTest, CancellingTheDialogKeepsTheDocumentAndItsModifiedMark) {
  ASSERT_EQ(openBytes("a.wav", testing::canonicalWav(2, 44100, 16, Bytes(400, 3))),
            OpenResult::Loaded);
  state.doc.modified = true;
  // Both answers are queued. Whichever is consulted, Open must return Cancelled and leave the
  // 400-byte document and its modified mark as they were.
  prompts.answer(Answer::Cancel);  // save changes?
  prompts.choose(std::nullopt);    // the open dialog
  EXPECT_EQ(fileio::open(state, services), OpenResult::Cancelled);
  EXPECT_TRUE(state.doc.modified);
  EXPECT_EQ(state.doc.audioBytes, 400);
  EXPECT_EQ(state.doc.docName, "a.wav");
}

TEST_F(OpenTest, CopyBufferQuestion) {
  const Bytes file = testing::canonicalWav(2, 44100, 16, Bytes(40, 0));
  // A non-zero selection and a 50-word copy buffer make Open ask whether to keep the buffer.
  // Answering Yes leaves both untouched.
  state.sel.selLength = 11;
  state.copy.words.assign(50, 7);
  state.copy.copyLength = 50;
  prompts.answer(Answer::Yes);
  ASSERT_EQ(openBytes("a.wav", file), OpenResult::Loaded);
  ASSERT_EQ(prompts.shown().size(), 1u);
  EXPECT_EQ(prompts.shown()[0].text,
            "You have data saved in the copy buffer. Do you want to keep this?");
  EXPECT_EQ(prompts.shown()[0].title, "Keep buffer data?");
  EXPECT_EQ(state.copy.copyLength, 50);
  EXPECT_EQ(state.sel.selLength, 11);

  // Answering No empties the buffer to two words and clears both lengths.
  prompts.answer(Answer::No);
  ASSERT_EQ(openBytes("a.wav", file), OpenResult::Loaded);
  EXPECT_EQ(state.copy.copyLength, 0);
  EXPECT_EQ(state.copy.words.size(), 2u);
  EXPECT_EQ(state.sel.selLength, 0);

  ASSERT_EQ(openBytes("a.wav", file), OpenResult::Loaded);  // selLength 0: no question
  // The third load asked nothing, so the count of shown prompts stays at 2.
  EXPECT_EQ(prompts.shown().size(), 2u);
  EXPECT_EQ(prompts.unexpected(), 0);
}

TEST_F(OpenTest, LargeWavIsMarkedAndLoadsWhole) {
  // A sparse file: the header of 67,000,056 data bytes, the data itself zeros but the last word.
  const std::uint64_t dataSize = 67'000'056;
  // The header is built with empty data, then its RIFF size (36 + dataSize, at offset 4) and data
  // size (offset 40) are patched little-endian.
  Bytes header = testing::canonicalWav(2, 44100, 16, Bytes{});
  for (int i = 0; i < 4; ++i) {
    header[4 + i] = static_cast<std::uint8_t>((36 + dataSize) >> (8 * i));
    header[40 + i] = static_cast<std::uint8_t>(dataSize >> (8 * i));
  }
  const std::string path = dir.write("big.wav", header);
  // Extending the file fills it with zero bytes up to the full declared data.
  std::filesystem::resize_file(path, 44 + dataSize);
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(44 + dataSize - 2));
    // The final word is written little-endian, 0x34 then 0x12, so it reads as 0x1234.
    f.put(0x34).put(0x12);
  }
  ASSERT_EQ(openPath(path), OpenResult::Loaded);
  // A data chunk of this size sets largeFile; the 1.8 MB file of the first test does not.
  EXPECT_TRUE(state.doc.largeFile);
  EXPECT_EQ(state.doc.dataBytes, static_cast<std::int64_t>(44 + dataSize - 52));
  EXPECT_EQ(state.doc.audioBytes, static_cast<std::int64_t>(dataSize));
  // Word dataSize / 2 - 1, which is 33,500,027, holds the last value, so the load reached the very
  // end of the file.
  EXPECT_EQ(state.doc.samples[dataSize / 2 - 1], 0x1234);
}

// Info reads the header and chunks only; what it reports is what a full Open shows.
TEST_F(OpenTest, InspectReportsWhatOpenShowsWithoutTouchingTheStore) {
  Bytes s24;
  // 16003 samples is three past a whole second of stereo, so the last frame is incomplete.
  for (int i = 0; i < 8000 * 2 + 3; ++i) testing::putLe(s24, static_cast<std::uint32_t>(i * 97), 3);
  struct Case {
    const char* name;
    Bytes file;
    OpenResult result;
  };
  const std::vector<Case> cases = {
      {"stereo16.wav", testing::canonicalWav(2, 44100, 16, testing::le16(ramp(44100 * 2 * 3 + 6))),
       OpenResult::Loaded},
      {"Mono8.WAV", testing::canonicalWav(1, 8000, 8, Bytes(8000 * 2 + 1, 0x80)),
       OpenResult::Loaded},
      {"stereo24.wav", riff({chunk("fmt ", fmtBody(1, 2, 8000, 24)), chunk("data", s24)}),
       OpenResult::Loaded},
      {"tagged.wav", oldStyleWav(testing::le16(ramp(4000))), OpenResult::Loaded},
      {"Stereo.AIFF", testing::aiff(2, 22050, 16, Bytes(22050 * 4 * 2 + 4, 3)), OpenResult::Loaded},
      {"mono.aifc", testing::aiff(1, 11025, 16, Bytes(11025 * 2 * 3, 5), "sowt"),
       OpenResult::Loaded},
      {"eight.aif", testing::aiff(2, 8000, 8, Bytes(8000 * 2, 0x10)), OpenResult::Loaded},
      {"junk.wav", Bytes{'j', 'u', 'n', 'k'}, OpenResult::Failed},
      {"nofmt.wav", riff({chunk("data", Bytes(4, 0))}), OpenResult::Failed},
      {"song.mp3", Bytes(100, 1), OpenResult::NotDecoded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write(c.name, c.file);
    // Each path gets its own state and prompts, sharing only the loop, so Open's and Inspect's
    // messages can be compared one to one.
    AppState opened, inspected;
    platform::ScriptedPrompts openPrompts, inspectPrompts;
    platform::Services openServices{openPrompts, loop}, inspectServices{inspectPrompts, loop};
    // The path comes through pendingPath, and no dialog answer is queued.
    opened.doc.pendingPath = path;
    ASSERT_EQ(open(opened, openServices), c.result);
    // The store size is taken before Inspect, so the check below can show that Inspect neither
    // grew nor shrank it.
    const std::size_t storeBefore = inspected.doc.samples.size();

    ASSERT_EQ(inspect(inspected, inspectServices, path), c.result);

    // describeDocument must give the same text for both, so Inspect reports what a full load would
    // show.
    EXPECT_EQ(describeDocument(inspected), describeDocument(opened));
    EXPECT_EQ(inspectPrompts.messages(), openPrompts.messages());
    const Document &a = inspected.doc, &b = opened.doc;
    EXPECT_EQ(a.fileKind, b.fileKind);
    // Open's erase leaves its own bound for a kind it does not decode.
    if (c.result != OpenResult::NotDecoded) {
      EXPECT_EQ(a.lastWord, b.lastWord);
    }
    EXPECT_EQ(a.dataBytes, b.dataBytes);
    EXPECT_EQ(a.lengthTicks, b.lengthTicks);
    EXPECT_EQ(a.lengthSeconds, b.lengthSeconds);
    EXPECT_EQ(a.largeFile, b.largeFile);
    EXPECT_EQ(a.tagTrack, b.tagTrack);
    EXPECT_EQ(inspected.texts.caption, opened.texts.caption);
    EXPECT_EQ(inspected.texts.duration, opened.texts.duration);
    EXPECT_EQ(a.samples.size(), storeBefore);
    // Inspect reads no samples, so audioBytes stays 0 even for files that Open loads.
    EXPECT_EQ(a.audioBytes, 0);
  }
}

}  // namespace
}  // namespace kelvora::fileio
