// Parsing and decoding of WAV and AIF images, without the Open command around them.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "fileio/aif_reader.h"
#include "fileio/wav_reader.h"
#include "support/test_files.h"

namespace kelvora::fileio {
namespace {

using testing::Bytes;
using testing::chunk;
using testing::fmtBody;
using testing::riff;

// Runs the header and chunk parse over an in-memory image; no samples are decoded.
WavInfo parseWav(const Bytes& b) {
  MemorySource src(b.data(), b.size());
  return readWavInfo(src);
}

std::vector<std::int16_t> decodeAll(const Bytes& file, const PcmLayout& layout) {
  MemorySource src(file.data(), file.size());
  // The size is rounded up to whole words so an odd byte count, as with 8-bit data, still fits.
  // The zero fill makes any word left unwritten compare as silence.
  std::vector<std::int16_t> out((decodedBytes(layout) + 1) / 2, 0);
  decodePcm(src, layout, out.data());
  return out;
}

TEST(ExtendedRate, EncodesAndDecodesEveryRate) {
  // The list covers the 16-bit boundary at 65535 and 65536 and the largest int32 value.
  for (std::uint32_t rate : {1u, 8000u, 11025u, 22050u, 32000u, 44100u, 48000u, 65535u, 65536u,
                             96000u, 192000u, 2147483647u}) {
    std::uint8_t b[10];
    encodeExtended(rate, b);
    EXPECT_EQ(decodeExtended(b), static_cast<double>(rate)) << rate;
  }
  std::uint8_t b[10];
  encodeExtended(44100, b);
  // The leading bytes are pinned exactly, so a change to the byte layout fails here and not only
  // in the round trip.
  EXPECT_EQ((std::vector<int>{b[0], b[1], b[2], b[3]}), (std::vector<int>{64, 14, 172, 68}));
  encodeExtended(22050, b);
  EXPECT_EQ((std::vector<int>{b[0], b[1], b[2], b[3]}), (std::vector<int>{64, 13, 172, 68}));
  encodeExtended(8000, b);
  EXPECT_EQ(b[1], 11);
  // A non-integer rate from another program decodes to its real value.
  const std::uint8_t half[10] = {0x40, 0x0E, 0xAC, 0x44, 0x80, 0, 0, 0, 0, 0};
  EXPECT_DOUBLE_EQ(decodeExtended(half), 44100.5);
}

TEST(WavChunks, FindsFmtAndDataWhereverTheyStand) {
  const Bytes data = testing::le16({1, -2, 3, -4});
  Bytes junk(700, 0x55);
  Bytes odd(3, 0x11);  // odd size: one pad byte follows it
  // The data chunk comes before fmt, with other chunks ahead of both, so the reader must scan the
  // whole chunk list. The 3-byte chunk checks that the pad byte after it is skipped.
  const Bytes file = riff({chunk("JUNK", junk), chunk("odd ", odd), chunk("data", data),
                           chunk("fmt ", fmtBody(1, 2, 96000, 16))});
  const WavInfo info = parseWav(file);
  ASSERT_TRUE(info.ok()) << info.error;
  EXPECT_EQ(info.headerKind, "unk");
  EXPECT_EQ(info.pcm.sampleRate, 96000);  // all 32 bits of the rate
  EXPECT_EQ(info.pcm.dataBytes, 8u);
  EXPECT_EQ(decodeAll(file, info.pcm), (std::vector<std::int16_t>{1, -2, 3, -4}));
}

TEST(WavChunks, SizesPastTheEndAreClampedToTheFile) {
  Bytes lyingData;
  testing::putText(lyingData, "data");
  // The data chunk claims 0x7FFFFFF0 bytes, as does the RIFF size passed to riff, but only 4 bytes
  // follow.
  testing::putLe(lyingData, 0x7FFFFFF0, 4);
  const Bytes samples = testing::le16({7, 8});
  lyingData.insert(lyingData.end(), samples.begin(), samples.end());
  const Bytes file = riff({chunk("fmt ", fmtBody(1, 1, 8000, 16)), lyingData}, 0x7FFFFFF0);
  const WavInfo info = parseWav(file);
  ASSERT_TRUE(info.ok()) << info.error;
  // Both ends are clamped to the real file: riffEnd to its size, and the data to the 4 bytes
  // present.
  EXPECT_EQ(info.riffEnd, file.size());
  EXPECT_EQ(info.pcm.dataBytes, 4u);
  EXPECT_EQ(decodeAll(file, info.pcm), (std::vector<std::int16_t>{7, 8}));
}

TEST(WavChunks, ReadsInfoTagsWithTheirFullLength) {
  Bytes info;
  testing::putText(info, "INFO");
  // At 300 characters the title is longer than any one-byte length could carry, so a cut-off of
  // 255 or 256 would show here.
  const std::string longTitle(300, 't');
  for (const auto& [id, text] : std::vector<std::pair<std::string, std::string>>{
           {"IART", "Artist"}, {"INAM", longTitle}, {"IGNR", "Jazz"}, {"ITRK", "7"}}) {
    Bytes body(text.begin(), text.end());
    body.push_back(0);
    const Bytes c = chunk(id, body);
    info.insert(info.end(), c.begin(), c.end());
  }
  const Bytes file = riff({chunk("fmt ", fmtBody(1, 2, 44100, 16)), chunk("LIST", info),
                           chunk("data", testing::le16({0, 0}))});
  const WavInfo parsed = parseWav(file);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed.tags.artist, "Artist");
  EXPECT_EQ(parsed.tags.title, longTitle);
  EXPECT_EQ(parsed.tags.genre, "Jazz");
  EXPECT_EQ(parsed.tags.track, "7");
  // No album entry is written, so album stays an empty optional rather than becoming an empty
  // string.
  EXPECT_FALSE(parsed.tags.album.has_value());
}

// A fmt chunk of the extensible kind with the given sub-format tag.
Bytes extensibleFmt(int subTag, int channels, std::uint32_t rate, int bits);

TEST(WavChunks, RefusesWhatTheStoreCannotHoldAndSaysWhat) {
  struct Case {
    const char* name;
    Bytes file;
    const char* message;
    const char* reason;
  };
  const Bytes data = testing::le16({0, 0, 0, 0});
  Bytes wrongForm = riff({chunk("fmt ", fmtBody(1, 2, 44100, 16)), chunk("data", data)});
  // Overwriting the form type at offset 8 keeps the RIFF id but removes WAVE.
  std::memcpy(&wrongForm[8], "AVI ", 4);
  // Builds a file around a given fmt body and the same 8-byte data chunk.
  const auto withFmt = [&](const Bytes& fmt) {
    return riff({chunk("fmt ", fmt), chunk("data", data)});
  };
  // An extensible tag with only the plain body, so the extension that carries the sub-format is
  // absent.
  Bytes shortExtensible = fmtBody(0xFFFE, 2, 44100, 16);
  const std::vector<Case> cases = {
      {"empty", {}, kNotValidWav, "The file is empty"},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}, kNotValidWav,
       "It has no RIFF/WAVE header"},
      {"not WAVE", wrongForm, kNotValidWav, "It has no RIFF/WAVE header"},
      {"no fmt", riff({chunk("data", data)}), kUnknownWavFormat, "There is no fmt chunk"},
      {"no data", riff({chunk("fmt ", fmtBody(1, 2, 44100, 16))}), kUnknownWavFormat,
       "There is no data chunk"},
      {"short fmt", withFmt(Bytes(10, 1)), kUnknownWavFormat, "The fmt chunk is too short"},
      {"IMA ADPCM", withFmt(fmtBody(0x11, 2, 44100, 4)), kUnknownWavFormat,
       "format 0x0011 (IMA ADPCM)"},
      {"unnamed format", withFmt(fmtBody(0x1234, 2, 44100, 16)), kUnknownWavFormat,
       "format 0x1234"},
      {"extensible MS ADPCM", withFmt(extensibleFmt(2, 2, 44100, 4)), kUnknownWavFormat,
       "format 0x0002 (MS ADPCM)"},
      {"extensible, no sub-format", withFmt(shortExtensible), kUnknownWavFormat,
       "format 0xFFFE without its sub-format"},
      {"12-bit", withFmt(fmtBody(1, 1, 44100, 12)), kUnknownWavFormat, "12-bit samples"},
      {"16-bit float", withFmt(fmtBody(3, 1, 44100, 16)), kUnknownWavFormat,
       "16-bit float samples"},
      {"6 channels", withFmt(fmtBody(1, 6, 44100, 16)), kUnknownWavFormat, "6 channels"},
      {"0 channels", withFmt(fmtBody(1, 0, 44100, 16)), kUnknownWavFormat, "0 channels"},
      {"rate 0", withFmt(fmtBody(1, 2, 0, 16)), kUnknownWavFormat, "a sample rate of 0 Hz"},
      {"rate 2^31", withFmt(fmtBody(1, 2, 0x80000000u, 16)), kUnknownWavFormat,
       "a sample rate of 2147483648 Hz"},
  };
  for (const auto& c : cases) {
    const WavInfo info = parseWav(c.file);
    // error is the message constant the Open command shows, and reason is the detail that names
    // what was refused.
    EXPECT_EQ(info.error, c.message) << c.name;
    EXPECT_EQ(info.reason, c.reason) << c.name;
  }
}

Bytes extensibleFmt(int subTag, int channels, std::uint32_t rate, int bits) {
  Bytes b = fmtBody(0xFFFE, channels, rate, bits);
  // The 22 extra bytes are 2 valid-bits bytes, 4 mask bytes and a 16-byte sub-format. The tag
  // fills its first 2 bytes and the fixed 14 bytes fill the rest.
  testing::putLe(b, 22, 2);    // extra bytes
  testing::putLe(b, bits, 2);  // valid bits
  testing::putLe(b, 3, 4);     // channel mask
  testing::putLe(b, subTag, 2);
  const std::uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  b.insert(b.end(), rest, rest + 14);
  return b;
}

TEST(PcmDecode, ConvertsWideFormatsRoundingHalfToEvenAndClipping) {
  Bytes s24, s32, f32;
  // The 24-bit values are divided by 256. 0x7FFFFF rounds up to 0x8000 and clips to 32767. 0x80 is
  // 0.5, which rounds to 0, and 0x180 is 1.5, which rounds to 2. -0x80 is -0.5, which gives 0, and
  // 0x123456 gives 0x1234.
  for (std::int32_t v : {0x7FFFFF, 0x000080, 0x000180, -0x800000, -0x000080, 0x123456}) {
    testing::putLe(s24, static_cast<std::uint32_t>(v), 3);
  }
  // The 32-bit values are divided by 65536: 0x8000 is 0.5, which gives 0, 0x18000 is 1.5, which
  // gives 2, and both extremes clip.
  for (std::int64_t v : {0x7FFFFFFFLL, 0x00008000LL, 0x00018000LL, -0x80000000LL}) {
    testing::putLe(s32, static_cast<std::uint32_t>(v), 4);
  }
  // The floats are scaled by 32768. 1.0 and 2.0 clip to 32767, -1.0 gives -32768, NaN gives 0, and
  // 1.5/32768 becomes 1.5, which rounds to 2.
  for (float v : {1.0f, -1.0f, 0.5f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 1.5f / 32768}) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    testing::putLe(f32, bits, 4);
  }
  struct Case {
    const char* name;
    Bytes fmt;
    Bytes data;
    std::vector<std::int16_t> expected;
  };
  const std::vector<Case> cases = {
      {"24-bit", fmtBody(1, 1, 44100, 24), s24, {32767, 0, 2, -32768, 0, 0x1234}},
      {"32-bit", fmtBody(1, 2, 44100, 32), s32, {32767, 0, 2, -32768}},
      {"float", fmtBody(3, 2, 44100, 32), f32, {32767, -32768, 16384, 32767, 0, 2}},
      {"extensible float",
       extensibleFmt(3, 2, 44100, 32),
       f32,
       {32767, -32768, 16384, 32767, 0, 2}},
      {"extensible 16-bit", extensibleFmt(1, 2, 48000, 16), testing::le16({5, -6}), {5, -6}},
  };
  for (const auto& c : cases) {
    const Bytes file = riff({chunk("fmt ", c.fmt), chunk("data", c.data)});
    const WavInfo info = parseWav(file);
    ASSERT_TRUE(info.ok()) << c.name << ": " << info.error;
    EXPECT_EQ(storeBits(info.pcm.encoding), 16) << c.name;
    // rawBits is 16 for every case, including the extensible 16-bit one that needs no conversion.
    EXPECT_EQ(info.rawBits, 16) << c.name;
    EXPECT_EQ(decodeAll(file, info.pcm), c.expected) << c.name;
  }
}

// A long file is decoded a block at a time, each block announced before it is written: the
// blocks cover the store's bytes in order without a gap, and every word lands where a decode in
// one piece would put it, also across the block boundaries and when the file ends short.
TEST(PcmDecode, LongDataArrivesInAnnouncedBlocksWordForWord) {
  struct Row {
    const char* name;
    Encoding encoding;
    std::uint64_t samples;    // in the layout
    std::uint64_t fileShort;  // bytes missing from the end of the file
  };
  // blockWords is the number of 16-bit words in one decode block.
  const std::uint64_t blockWords = kDecodeBlockBytes / 2;
  // In the second row the file holds three blocks of bytes less one and a half. It therefore ends
  // halfway through the second block.
  const std::vector<Row> rows = {
      {"16-bit, two blocks and a bit", Encoding::S16LE, 2 * blockWords + 3, 0},
      {"16-bit, file ends inside the second of three blocks", Encoding::S16LE, 3 * blockWords,
       kDecodeBlockBytes + kDecodeBlockBytes / 2},
      {"24-bit, converted across a boundary", Encoding::S24LE, blockWords + 5, 0},
      {"signed 8-bit, one block and a byte", Encoding::S8, kDecodeBlockBytes + 1, 0},
  };
  for (const Row& row : rows) {
    const int width = containerBytes(row.encoding);
    Bytes file(row.samples * width - row.fileShort);
    const auto valueOf = [](std::uint64_t i) { return static_cast<std::int16_t>(i * 7919 + 3); };
    // Only the bytes the file holds are filled; the missing tail is not written.
    for (std::uint64_t i = 0; i * width < file.size(); ++i) {
      const auto v = static_cast<std::uint16_t>(valueOf(i));
      if (row.encoding == Encoding::S16LE) {
        file[2 * i] = static_cast<std::uint8_t>(v);
        file[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
      } else if (row.encoding == Encoding::S24LE) {  // the word in the top two bytes: exact
        file[3 * i + 1] = static_cast<std::uint8_t>(v);
        file[3 * i + 2] = static_cast<std::uint8_t>(v >> 8);
      } else {
        // Signed 8-bit keeps just the low byte. The store holds it with its top bit flipped, as
        // the check below expects.
        file[i] = static_cast<std::uint8_t>(v);
      }
    }
    PcmLayout layout;
    layout.encoding = row.encoding;
    layout.channels = 1;
    layout.dataBytes = row.samples * width;
    const std::uint64_t total = decodedBytes(layout);
    MemorySource src(file.data(), file.size());
    std::vector<std::int16_t> out((total + 1) / 2, 0);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> blocks;
    EXPECT_EQ(decodePcm(src, layout, out.data(),
                        [&blocks](std::uint64_t from, std::uint64_t to) {
                          blocks.emplace_back(from, to);
                        }),
              total)
        << row.name;

    std::uint64_t expectedFrom = 0;
    // Each block must start where the previous one ended. Each must be a full block except the
    // last, which holds whatever is left.
    for (const auto& [from, to] : blocks) {
      EXPECT_EQ(from, expectedFrom) << row.name;
      EXPECT_EQ(to - from, std::min(kDecodeBlockBytes, total - from)) << row.name;
      expectedFrom = to;
    }
    const std::uint64_t present = file.size() / width;
    // A short read ends the plain copy; the rest of the store stays silent and is not announced.
    EXPECT_EQ(expectedFrom, row.fileShort > 0 ? 2 * kDecodeBlockBytes : total) << row.name;
    // The S8 store holds bytes, not words, so it is compared byte by byte.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(out.data());
    std::uint64_t wrong = 0;
    for (std::uint64_t i = 0; i < row.samples; ++i) {
      const bool there = i < present;
      if (row.encoding == Encoding::S8) {
        // Missing bytes stay 0 in the store, not the 0x80 midpoint.
        const std::uint8_t want = there ? static_cast<std::uint8_t>(valueOf(i) ^ 0x80) : 0;
        wrong += bytes[i] != want;
      } else {
        wrong += out[i] != (there ? valueOf(i) : 0);
      }
    }
    EXPECT_EQ(wrong, 0u) << row.name;

    // Read by two threads, the plain copies give the same words, each block prepared first.
    std::vector<std::int16_t> shared((total + 1) / 2, 0);
    std::atomic<int> prepared{0};
    EXPECT_EQ(decodePcmOnTwoThreads(
                  src, layout, shared.data(),
                  [&prepared](std::uint64_t, std::uint64_t) { prepared.fetch_add(1); }, [] {}),
              total)
        << row.name;
    EXPECT_EQ(shared, out) << row.name;
    // There must be at least one preparation per block announced above. A short file needs only
    // its first two blocks.
    EXPECT_GE(prepared.load(), row.fileShort > 0 ? 2 : static_cast<int>(blocks.size())) << row.name;
  }
}

TEST(AifChunks, WalksChunksAndHonoursTheDataOffset) {
  Bytes data;
  testing::putBe(data, 0x0102, 2);
  testing::putBe(data, 0xFFFE, 2);
  // With an SSND offset of 6 the decode must skip those bytes first. It still yields 0x0102 and
  // 0xFFFE, read as -2.
  const Bytes file = testing::aiff(2, 8000, 16, data, "", 6);
  MemorySource src(file.data(), file.size());
  const AifInfo info = readAifInfo(src);
  ASSERT_TRUE(info.ok()) << info.error;
  EXPECT_EQ(info.pcm.sampleRate, 8000);
  EXPECT_EQ(info.ssndOffset, 6u);
  EXPECT_EQ(decodeAll(file, info.pcm), (std::vector<std::int16_t>{0x0102, -2}));
}

TEST(AifChunks, DecodesAifcCompressionTypes) {
  struct Case {
    std::string compression;
    int bits;
    Bytes data;
    std::vector<std::int16_t> expected;
  };
  Bytes fl32;
  testing::putBe(fl32, 0x3F000000, 4);  // 0.5
  const std::vector<Case> cases = {
      {"NONE", 16, Bytes{0x12, 0x34}, {0x1234}},       {"twos", 16, Bytes{0x80, 0x00}, {-32768}},
      {"sowt", 16, Bytes{0x34, 0x12}, {0x1234}},       {"fl32", 32, fl32, {16384}},
      {"NONE", 24, Bytes{0x12, 0x34, 0x80}, {0x1234}},  // 0x1234.5 rounds to even
  };
  for (const auto& c : cases) {
    const Bytes file = testing::aiff(1, 44100, c.bits, c.data, c.compression);
    MemorySource src(file.data(), file.size());
    const AifInfo info = readAifInfo(src);
    ASSERT_TRUE(info.ok()) << c.compression << " " << info.error;
    EXPECT_EQ(decodeAll(file, info.pcm), c.expected) << c.compression << " " << c.bits;
  }
  // A compression type the reader has no decoder for is refused with the unknown-format message.
  const Bytes ulaw = testing::aiff(1, 44100, 16, Bytes{1, 2}, "ulaw");
  MemorySource src(ulaw.data(), ulaw.size());
  EXPECT_EQ(readAifInfo(src).error, kUnknownAifFormat);
}

TEST(AifChunks, RefusesMalformedFilesAndSaysWhy) {
  struct Case {
    const char* name;
    Bytes file;
    const char* message;
    const char* reason;
  };
  Bytes noSsnd = testing::aiff(2, 44100, 16, Bytes(8, 0));
  std::memcpy(&noSsnd[38], "XXXX", 4);  // the SSND chunk follows the 26-byte COMM chunk
  Bytes zeroRate = testing::aiff(2, 44100, 16, Bytes(8, 0));
  Bytes truncated = testing::aiff(2, 44100, 16, Bytes(8, 0));
  // Cutting the file to 30 bytes leaves the COMM chunk incomplete, so it counts as absent.
  truncated.resize(30);
  // Offset 28 is the rate field: 12 FORM bytes, 8 COMM id and size bytes, then 2 channel, 4 frame
  // and 2 bit bytes. All 10 bytes are cleared to give a rate of 0.
  std::memset(&zeroRate[28], 0, 10);
  const std::vector<Case> cases = {
      {"empty", {}, kNotValidAif, "The file is empty"},
      {"wav", testing::canonicalWav(2, 44100, 16, Bytes(4, 0)), kNotValidAif,
       "It has no FORM/AIFF header"},
      {"no SSND", noSsnd, kUnknownAifFormat, "There is no SSND chunk"},
      {"rate 0", zeroRate, kUnknownAifFormat, "a sample rate of 0 Hz"},
      {"3 channels", testing::aiff(3, 44100, 16, Bytes(12, 0)), kUnknownAifFormat, "3 channels"},
      {"truncated", truncated, kUnknownAifFormat, "There is no COMM chunk"},
      {"ima4", testing::aiff(2, 44100, 16, Bytes(8, 0), "ima4"), kUnknownAifFormat,
       "compression 'ima4'"},
  };
  for (const auto& c : cases) {
    MemorySource src(c.file.data(), c.file.size());
    const AifInfo info = readAifInfo(src);
    EXPECT_EQ(info.error, c.message) << c.name;
    EXPECT_EQ(info.reason, c.reason) << c.name;
  }
}

}  // namespace
}  // namespace kelvora::fileio
