// The words Create writes, pinned by checksum over the whole store: every function and
// modulation, constant and swept, at rates from 1000 to 192000 Hz and lengths up to ten
// minutes, where the sine's argument grows to millions of radians. A faster synthesis must
// write the same words.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "generator_fixture.h"

namespace kelvora::generator {
namespace {

// One run of Create, given as the texts typed into each box. The checksum pins every word the run
// writes.
struct WordsCase {
  const char* name;
  const char* function[2];
  const char* format[2];  // CONT or SWEEP per channel
  const char* modulation;
  // Entries 0 and 1 are the left and right Freq boxes; entries 2 and 3 are the left and right
  // Freq2 boxes, which the sweeps use as the end frequency and the modulations as the second
  // frequency.
  const char* freq[4];  // Freq left, right; Freq2 left, right
  const char* rate;
  const char* length;
  const char* amplitude[2];
  const char* depth;
  // The checksum covers the whole store, including the silent words past the audio, so a change to
  // the store's length or its tail also shows.
  std::uint64_t checksum;  // FNV-1a over the store's words 0 to lastWord
};

void PrintTo(const WordsCase& c, std::ostream* os) {
  *os << c.name;
}

class GeneratorWords : public testing::GeneratorTest,
                       public ::testing::WithParamInterface<WordsCase> {};

// Builds the Settings from the case and runs Create, which must succeed. It then hashes every
// stored word in order and compares the result with the pinned checksum.
TEST_P(GeneratorWords, AreTheOnesPinned) {
  const WordsCase& c = GetParam();
  Settings s;
  s.functionBox = {c.function[0], c.function[1]};
  s.formatBox = {c.format[0], c.format[1], c.modulation};
  s.freqDisplay = {c.freq[0], c.freq[1], c.freq[2], c.freq[3]};
  s.sampRate = c.rate;
  s.duration = c.length;
  s.amplitude = {c.amplitude[0], c.amplitude[1]};
  s.depth = c.depth;
  ASSERT_EQ(create(s), CreateResult::Created);
  const auto& words = state.doc.samples;
  // The store holds words 0 to lastWord inclusive, so iterating over it hashes exactly the range
  // the checksum is defined on.
  ASSERT_EQ(static_cast<std::int64_t>(words.size()), state.doc.lastWord + 1);
  // Uses the 64-bit FNV-1a offset basis and prime. Each 16-bit word is folded in as one unit
  // rather than byte by byte, so a byte-wise FNV-1a over the same data would give a different
  // value.
  std::uint64_t h = 0xcbf29ce484222325u;
  for (const std::int16_t w : words) {
    // Converting to uint16_t first keeps a negative word from sign-extending into the high bits;
    // for example, -1 is folded in as 0xffff.
    h ^= static_cast<std::uint16_t>(w);
    h *= 0x100000001b3u;
  }
  char got[32];
  // Formats the actual hash as 16 zero-padded hex digits, in the same form as the pinned values,
  // so it can be read off a failure message.
  std::snprintf(got, sizeof got, "0x%016llx", static_cast<unsigned long long>(h));
  EXPECT_EQ(h, c.checksum) << "words now hash to " << got;
}

// clang-format off
const WordsCase kCases[] = {
    // CW, constant.
    {"cw_1000_44100_1s", {"SINE", "SINE"}, {"CONT", "CONT"}, "CW", {"1000", "1000", "1000", "1000"}, "44100", "1", {"100", "100"}, "50", 0xc19fb025e23fa4ef},
    {"cw_1000_48000_600s", {"SINE", "SINE"}, {"CONT", "CONT"}, "CW", {"1000", "1000", "1000", "1000"}, "48000", "600", {"100", "100"}, "50", 0xb1293989c69e77df},
    {"cw_440_and_439_99_22050_60s", {"SINE", "SINE"}, {"CONT", "CONT"}, "CW", {"440", "439.99", "440", "440"}, "22050", "60", {"100", "37"}, "50", 0x25c6fd2c1e06baf8},
    {"cw_12345_5_96000_10s", {"SINE", "SINE"}, {"CONT", "CONT"}, "CW", {"12345.5", "27.5", "100", "100"}, "96000", "10", {"73", "100"}, "50", 0x83f00587093ddb27},
    {"cw_30000_192000_5s", {"SINE", "SINE"}, {"CONT", "CONT"}, "CW", {"30000", "29999.9", "100", "100"}, "192000", "5", {"100", "100"}, "50", 0x13285c19e21a60e3},
    {"cw_10_1000_30s", {"SINE", "SINE"}, {"CONT", "CONT"}, "CW", {"10", "10.01", "100", "100"}, "1000", "30", {"100", "1"}, "50", 0x1e789a27c1f24f64},
    {"cw_7919_3_44100_600s", {"SINE", "SINE"}, {"CONT", "CONT"}, "CW", {"7919.3", "3.3e3", "100", "100"}, "44100", "600", {"100", "100"}, "50", 0xcaea741a61e3a509},
    {"cw_823_44100_600s_where_the_argument_drifts_a_word", {"SINE", "SINE"}, {"CONT", "CONT"}, "CW", {"823", "849", "100", "100"}, "44100", "600", {"100", "100"}, "50", 0x42d88a81d3e43146},
    {"cw_440_and_27_5_8000_600s", {"SINE", "SINE"}, {"CONT", "CONT"}, "CW", {"440", "27.5", "100", "100"}, "8000", "600", {"100", "61"}, "50", 0xaa0e3476f757d79f},
    {"cw_10_25_and_30000_96000_100s", {"SINE", "SINE"}, {"CONT", "CONT"}, "CW", {"10.25", "30000", "100", "100"}, "96000", "100", {"100", "100"}, "50", 0xac6b43733b78c76f},
    {"cw_amplitude_0_2_5s", {"SINE", "sine"}, {"CONT", "cont"}, "cw", {"1000", "1000", "1000", "1000"}, "44100", "2.5", {"0", "100"}, "50", 0x51e3d552e34f783f},
    {"fm_equal_is_cw_8000_20s", {"SINE", "SINE"}, {"CONT", "CONT"}, "FM", {"2345.6", "2345.6", "2345.6", "2345.6"}, "8000", "20", {"100", "100"}, "50", 0xc3ed8ef28f4d73da},
    // Other sines, constant.
    {"am_2000_37_32000_600s", {"SINE", "SINE"}, {"CONT", "CONT"}, "AM", {"2000", "1999", "37", "37"}, "32000", "600", {"50", "100"}, "60", 0x101e93fa20affeff},
    {"am_full_depth_48000_10s", {"SINE", "SINE"}, {"CONT", "CONT"}, "AM", {"5000", "5000", "10.5", "300"}, "48000", "10", {"100", "100"}, "100", 0x9e1460492baf8530},
    {"fm_2000_10_5_48000_10s", {"SINE", "SINE"}, {"CONT", "CONT"}, "FM", {"2000", "2000", "10.5", "10.5"}, "48000", "10", {"100", "100"}, "100", 0x62b0b8f5f217d3d6},
    {"psk_1234_5_321_44100_600s", {"SINE", "SINE"}, {"CONT", "CONT"}, "PSK", {"1234.5", "1234.5", "321", "322"}, "44100", "600", {"100", "100"}, "50", 0x8a30d4a3719810aa},
    {"psk_1000_10_8000_1s", {"SINE", "SINE"}, {"CONT", "CONT"}, "PSK", {"1000", "1000", "10", "10"}, "8000", "1", {"100", "100"}, "50", 0xbf727f34485ae7ce},
    // Sweeps.
    {"cw_sweep_200_2000_48000_10s", {"SINE", "SINE"}, {"SWEEP", "sweep"}, "CW", {"200", "200", "2000", "2000"}, "48000", "10", {"100", "100"}, "50", 0xd20e0b4a1f89975e},
    {"cw_sweep_10_30000_96000_60s", {"SINE", "SINE"}, {"SWEEP", "CONT"}, "CW", {"10", "440", "30000", "30000"}, "96000", "60", {"100", "100"}, "50", 0xadd3d36e33a24641},
    {"am_sweep_44100_5s", {"SINE", "SINE"}, {"SWEEP", "SWEEP"}, "AM", {"3000", "3000", "100", "100"}, "44100", "5", {"100", "100"}, "50", 0xe6592b9eec3e25df},
    {"fm_sweep_44100_5s", {"SINE", "SINE"}, {"SWEEP", "SWEEP"}, "FM", {"3000", "3000", "100", "100"}, "44100", "5", {"100", "100"}, "75", 0x8cb1c153abbeed47},
    {"psk_sweep_22050_5s", {"SINE", "SINE"}, {"SWEEP", "SWEEP"}, "PSK", {"1000", "1000", "50", "50"}, "22050", "5", {"100", "100"}, "50", 0x9a72e3376694974c},
    // Square, triangle, noise, silence, an unknown function.
    {"square_7777_7_8000_600s", {"SQUARE", "SQUARE"}, {"CONT", "CONT"}, "CW", {"7777.7", "1000", "100", "100"}, "8000", "600", {"100", "55"}, "50", 0x26a29953cd09fe4f},
    {"square_1000_and_823_44100_600s", {"SQUARE", "SQUARE"}, {"CONT", "CONT"}, "CW", {"1000", "823", "100", "100"}, "44100", "600", {"100", "100"}, "50", 0xce0baea3d72c234f},
    {"square_1000_44100_1s", {"SQUARE", "SQUARE"}, {"CONT", "CONT"}, "CW", {"1000", "250", "100", "100"}, "44100", "1", {"100", "100"}, "50", 0x95a03c2964b89b8f},
    {"square_sweep_48000_10s", {"SQUARE", "SQUARE"}, {"SWEEP", "SWEEP"}, "CW", {"200", "200", "2000", "20"}, "48000", "10", {"100", "100"}, "50", 0x80d2af1ba38f17af},
    {"triangle_1000_44100_10s", {"TRIANGLE", "TRIANGLE"}, {"CONT", "CONT"}, "CW", {"1000", "60", "100", "100"}, "44100", "10", {"100", "100"}, "50", 0x3baf066566adc65d},
    {"triangle_sweep_48000_10s", {"TRIANGLE", "TRIANGLE"}, {"SWEEP", "SWEEP"}, "CW", {"2000", "2000", "200", "200"}, "48000", "10", {"100", "80"}, "50", 0xc303c21d4d0ebae1},
    {"noise_and_silence_8000_3s", {"NOISE", "SILENCE"}, {"CONT", "CONT"}, "CW", {"1000", "1000", "100", "100"}, "8000", "3", {"40", "100"}, "50", 0x0e734556b97cd61c},
    {"sine_and_unknown_11025_2s", {"SINE", "SAWTOOTH"}, {"CONT", "CONT"}, "CW", {"1000", "1000", "100", "100"}, "11025", "2", {"100", "100"}, "50", 0xce346600f35a563f},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Settings, GeneratorWords, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<WordsCase>& info) {
                           // The case name becomes the test name, so names must be unique and use
                           // only letters, digits and underscores, as GoogleTest requires.
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kelvora::generator
