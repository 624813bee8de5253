/*
 * Checks the conversions between signed 16-bit words, their unsigned values and byte halves, and
 * the 8-bit sample rules, each against worked values.
 */
#include "core/bytes.h"

#include <gtest/gtest.h>

namespace kelvora {
namespace {

TEST(ByteFunctions, IntegerToUnsignedSplitsTheWord) {
  struct Case {
    std::int16_t word;
    std::int32_t value;
    int high, low;
  };
  // The unsigned value is the word plus 65536 when negative, split into high and low bytes; for
  // example, -32768 gives 32768, which is high 128 and low 0.
  for (const Case c : {Case{0, 0, 0, 0}, Case{1, 1, 0, 1}, Case{32767, 32767, 127, 255},
                       Case{-1, 65535, 255, 255}, Case{-32768, 32768, 128, 0},
                       Case{-32640, 32896, 128, 128}, Case{0x1234, 0x1234, 0x12, 0x34}}) {
    ByteSplit split;
    EXPECT_EQ(IntegerToUnsigned(c.word, split), c.value) << c.word;
    EXPECT_EQ(split.highByte, c.high) << c.word;
    EXPECT_EQ(split.lowByte, c.low) << c.word;
  }
}

TEST(ByteFunctions, UnsignedToIntegerWrapsAndRejectsOutOfRange) {
  EXPECT_EQ(UnsignedToInteger(0), 0);
  EXPECT_EQ(UnsignedToInteger(32767), 32767);
  EXPECT_EQ(UnsignedToInteger(32768), -32768);
  EXPECT_EQ(UnsignedToInteger(65535), -1);
  // Inputs outside 0..65535, above or below, come back as 32767.
  EXPECT_EQ(UnsignedToInteger(65536), 32767);
  EXPECT_EQ(UnsignedToInteger(-1), 32767);
  // Every word survives the round trip through its unsigned value.
  for (int w = -32768; w <= 32767; ++w) {
    ByteSplit split;
    ASSERT_EQ(UnsignedToInteger(IntegerToUnsigned(static_cast<std::int16_t>(w), split)), w);
    ASSERT_EQ(joinBytes(split.highByte, split.lowByte), w);
  }
}

TEST(ByteRules, ByteOfSampleTruncatesTowardZero) {
  // The byte is the sample divided by 256, truncated toward zero, plus 128: -255 gives 0 + 128 =
  // 128, and -256 gives -1 + 128 = 127.
  EXPECT_EQ(byteOfSample(-255), 128);
  EXPECT_EQ(byteOfSample(255), 128);
  EXPECT_EQ(byteOfSample(-256), 127);
  EXPECT_EQ(byteOfSample(32767), 255);
  EXPECT_EQ(byteOfSample(-32768), 0);
}

TEST(ByteRules, SampleOfByteTakesMinus128AsMinus127) {
  EXPECT_EQ(sampleOfByte(128), 0);
  EXPECT_EQ(sampleOfByte(255), 32512);
  // Bytes 0 and 1 both give -127 * 256.
  EXPECT_EQ(sampleOfByte(0), -32512);
  EXPECT_EQ(sampleOfByte(1), -32512);
  EXPECT_EQ(sampleOfByte(2), -32256);
}

TEST(ByteRules, MixBytesClipsToTheByteRange) {
  EXPECT_EQ(mixBytes(128, 128), 128);
  // The bytes are added about the 128 midpoint: (200 - 128) + (100 - 128) + 128 = 172.
  EXPECT_EQ(mixBytes(200, 100), 172);
  EXPECT_EQ(mixBytes(255, 255), 255);
  EXPECT_EQ(mixBytes(0, 10), 0);
}

}  // namespace
}  // namespace kelvora
