// The words a render through the effects writes, pinned by checksum: each effect with its start
// values and with keys at the ends of their ranges, at several rates, in 16-bit and 8-bit, stereo
// and mono, and all seven chained. The input is a tone with noise, a stretch loud enough to clip
// and a silent tail that the effects' decays run into. A faster effect must write the same words.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "audio/effects.h"
#include "core/document.h"
#include "support/test_noise.h"

namespace kelvora {
namespace {

struct RenderCase {
  const char* name;
  std::vector<const char*> effects;  // the batch tool's NAME:KEY=VALUE,... forms
  int rate;
  int bits;
  int channels;
  std::uint64_t checksum;  // FNV-1a of the audio bytes after the render
};

void PrintTo(const RenderCase& c, std::ostream* os) {
  *os << c.name;
}

// 1.25 s: a tone (a chord on the left, a rising chirp on the right) with noise; from 0.4 s to
// 0.6 s four times as loud, so gains and clipping show; the last 0.3 s silent.
Document source(int rate, int bits, int channels) {
  Document doc;
  doc.sampleRate = rate;
  doc.bitsPerSample = bits;
  doc.channels = channels;
  const auto frames = static_cast<std::int64_t>(1.25 * rate);
  const std::int64_t bytes = frames * channels * bits / 8;
  doc.samples.dimension((bytes + 1) / 2);
  doc.audioBytes = bytes;
  doc.dataBytes = bytes;
  doc.lastWord = bytes;
  auto* out = reinterpret_cast<std::uint8_t*>(doc.samples.data());
  testing::TestNoise noise(12345);
  constexpr double kTwoPi = 2 * std::numbers::pi;
  for (std::int64_t f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / rate;
    const double loud = (t >= 0.4 && t < 0.6) ? 4.0 : 1.0;
    const double quiet = t >= 0.95 ? 0.0 : 1.0;
    const double left = 0.3 * std::sin(kTwoPi * 440 * t) + 0.15 * std::sin(kTwoPi * 2960 * t);
    const double right = 0.35 * std::sin(kTwoPi * (100 + 4000 * t) * t);
    const double v[2] = {quiet * loud * (left + 0.1 * noise()),
                         quiet * loud * (right + 0.1 * noise())};
    for (int c = 0; c < channels; ++c) {
      const double x = std::clamp(v[c], -1.0, 32767.0 / 32768);
      const std::int64_t i = f * channels + c;
      if (bits == 16) {
        const auto w =
            static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(x * 32768)));
        out[2 * i] = static_cast<std::uint8_t>(w & 0xff);
        out[2 * i + 1] = static_cast<std::uint8_t>(w >> 8);
      } else {
        out[i] = static_cast<std::uint8_t>(std::clamp<long>(std::lround(x * 128) + 128, 0, 255));
      }
    }
  }
  return doc;
}

std::uint64_t fnv1a(const std::uint8_t* p, std::int64_t n) {
  std::uint64_t h = 0xcbf29ce484222325u;
  for (std::int64_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001b3u;
  }
  return h;
}

class RenderWords : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderWords, AreTheOnesPinned) {
  const RenderCase& c = GetParam();
  Document doc = source(c.rate, c.bits, c.channels);
  std::vector<audio::EffectSpec> chain;
  for (const char* text : c.effects) {
    std::string error;
    const auto spec = audio::parseEffectSpec(text, error);
    ASSERT_TRUE(spec) << text << ": " << error;
    chain.push_back(*spec);
  }
  ASSERT_EQ(audio::renderEffects(doc, chain), "");
  const std::uint64_t after =
      fnv1a(reinterpret_cast<const std::uint8_t*>(doc.samples.data()), doc.audioBytes);
  char got[32];
  std::snprintf(got, sizeof got, "0x%016llx", static_cast<unsigned long long>(after));
  EXPECT_EQ(after, c.checksum) << "words now hash to " << got;
}

const char* const kAllSeven[] = {"eq",     "chorus",     "distortion", "gargle",
                                 "reverb", "compressor", "flanger"};

// clang-format off
const RenderCase kCases[] = {
    // Start values, 16-bit stereo at 44100 Hz.
    {"eq", {"eq"}, 44100, 16, 2, 0x5d988d9b506a1dee},
    {"chorus", {"chorus"}, 44100, 16, 2, 0xb0816aee2be38d15},
    {"distortion", {"distortion"}, 44100, 16, 2, 0x0b51ac727a92fc8c},
    {"gargle", {"gargle"}, 44100, 16, 2, 0x571357b1e8fe9ff1},
    {"reverb", {"reverb"}, 44100, 16, 2, 0xa823ce9b9596af9d},
    {"compressor", {"compressor"}, 44100, 16, 2, 0xe1fd5ef9d09e5e62},
    {"flanger", {"flanger"}, 44100, 16, 2, 0xb99937e38962db94},
    // Keys at the ends of their ranges, at 48000 Hz.
    {"eq_low_wide_boost", {"eq:center=80,bandwidth=36,gain=15"}, 48000, 16, 2, 0x22e7c96b92506c70},
    {"eq_top_narrow_cut", {"eq:center=16000,bandwidth=1,gain=-15"}, 48000, 16, 2, 0x232b980f176c8030},
    {"eq_flat", {"eq:gain=0"}, 48000, 16, 2, 0xae26365e665b86bf},
    {"chorus_triangle_longest", {"chorus:waveform=0,phase=3,delay=20,depth=100,feedback=100,frequency=10,wetdry=100"}, 48000, 16, 2, 0x0a7fe178aaaf02da},
    {"chorus_shortest_negative_feedback", {"chorus:phase=2,delay=0,depth=0,feedback=-100,wetdry=100"}, 48000, 16, 2, 0xc0f10ed121972aa2},
    {"chorus_still_lfo_opposite_phase", {"chorus:frequency=0,phase=4,depth=60"}, 48000, 16, 2, 0x316bf0be8630d4a7},
    {"chorus_sine_quarter_phase", {"chorus:phase=1,frequency=7.5,depth=80,delay=11"}, 48000, 16, 2, 0x4584e0b426f15b14},
    {"distortion_hardest", {"distortion:gain=0,edge=100,center=8000,bandwidth=8000,cutoff=8000"}, 48000, 16, 2, 0xf430dd3567ae50e1},
    {"distortion_softest", {"distortion:gain=-60,edge=0,center=100,bandwidth=100,cutoff=100"}, 48000, 16, 2, 0x4b21abe8ee671e0f},
    {"gargle_slowest_triangle", {"gargle:rate=1,waveform=0"}, 48000, 16, 2, 0x959705363950b6e5},
    {"gargle_fastest", {"gargle:rate=1000"}, 48000, 16, 2, 0x9e63b4d0f85bf10a},
    {"reverb_loudest_longest", {"reverb:ingain=0,mix=0,time=3000,hfratio=0.999"}, 48000, 16, 2, 0x4367819c58fe501e},
    {"reverb_shortest", {"reverb:ingain=-6,mix=0,time=0.001,hfratio=0.001"}, 48000, 16, 2, 0x25ee87421cc7b304},
    {"reverb_quietest", {"reverb:ingain=-96,mix=-96"}, 48000, 16, 2, 0x90492272b004fe5f},
    {"compressor_hardest", {"compressor:gain=60,attack=0.01,release=50,threshold=-60,ratio=100,predelay=4"}, 48000, 16, 2, 0xf3605c11390e1be7},
    {"compressor_ratio_one", {"compressor:ratio=1,gain=-60,predelay=0"}, 48000, 16, 2, 0x9edc6b1b4b78f4da},
    {"compressor_slow", {"compressor:gain=6,attack=500,release=3000,threshold=-20,ratio=4,predelay=1.5"}, 48000, 16, 2, 0x27c11ef0f064eac7},
    {"flanger_triangle_negative", {"flanger:waveform=0,phase=0,delay=0,depth=100,feedback=-100,frequency=10"}, 48000, 16, 2, 0x251bf87e240fab51},
    {"flanger_longest_dry", {"flanger:phase=4,delay=4,wetdry=0"}, 48000, 16, 2, 0xae26365e665b86bf},
    {"flanger_sine_half_phase", {"flanger:phase=2,frequency=0.25,feedback=99,wetdry=50"}, 48000, 16, 2, 0x0fc347f64ed2c4ae},
    // Rates.
    {"eq_8000", {"eq"}, 8000, 16, 2, 0x23168f121d0e7bc0},
    {"chorus_8000", {"chorus"}, 8000, 16, 2, 0x9d20888d4086fc62},
    {"reverb_8000", {"reverb"}, 8000, 16, 2, 0x9eb7fa566e4fb912},
    {"compressor_22050", {"compressor"}, 22050, 16, 2, 0x4e29dd8467309ef2},
    {"distortion_22050", {"distortion"}, 22050, 16, 2, 0xeca25aec7f27cd8f},
    {"flanger_96000", {"flanger"}, 96000, 16, 2, 0xc208b81f15459a86},
    {"gargle_96000", {"gargle"}, 96000, 16, 2, 0x52f4f788cf1df6bd},
    {"reverb_192000", {"reverb"}, 192000, 16, 2, 0xd29f1709c681374d},
    {"chorus_192000", {"chorus:delay=20,depth=100"}, 192000, 16, 2, 0x39958a7093c0e752},
    {"reverb_1000", {"reverb:time=3000"}, 1000, 16, 2, 0x0db3729a7dde7b1e},
    // 8-bit and mono documents.
    {"eq_8bit_stereo", {"eq:gain=15"}, 22050, 8, 2, 0x2271cb78714c65b2},
    {"chorus_8bit_mono", {"chorus"}, 11025, 8, 1, 0xa01bce3c92e27da1},
    {"compressor_16bit_mono", {"compressor"}, 44100, 16, 1, 0xa80978a9d82756a3},
    {"reverb_8bit_mono", {"reverb:ingain=0,mix=0"}, 8000, 8, 1, 0x61b7c2041cf721ce},
    {"distortion_8bit_stereo", {"distortion:gain=0,edge=80"}, 44100, 8, 2, 0x5e167ffcdb4ceafb},
    {"gargle_16bit_mono", {"gargle:rate=37,waveform=0"}, 44100, 16, 1, 0x26be425de56e496b},
    {"flanger_8bit_mono", {"flanger"}, 32000, 8, 1, 0xce038943680fb7ad},
    // All seven in the window's order, whatever order they are given in.
    {"all_seven", {std::begin(kAllSeven), std::end(kAllSeven)}, 44100, 16, 2, 0x2cf4f6e8610f652d},
    {"all_seven_8bit_mono", {std::begin(kAllSeven), std::end(kAllSeven)}, 8000, 8, 1, 0x6368c3b15df4f5f4},
    {"three_given_backwards", {"flanger:frequency=3", "reverb:mix=-6", "eq:gain=-9"}, 48000, 16, 2, 0xd0a1095f15652b10},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Effects, RenderWords, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RenderCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kelvora
