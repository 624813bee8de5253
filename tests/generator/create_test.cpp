// Create: the document it writes, the classic word values, measured frequencies of each function
// and of sweeps, the modulations, the save-changes prompt, and a large document.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/numeric.h"
#include "generator/create.h"
#include "generator_fixture.h"

namespace kelvora::generator {
namespace {

using testing::GeneratorTest;
using testing::measuredFrequency;

Settings tone(const char* function, const char* freq, const char* rate, const char* length) {
  Settings s;
  s.functionBox = {function, function};
  s.freqDisplay = {freq, freq, freq, freq};
  s.amplitude = {"100", "100"};
  s.sampRate = rate;
  s.duration = length;
  return s;
}

TEST_F(GeneratorTest, CwWordsAreTheClassicOnes) {
  ASSERT_EQ(create(tone("SINE", "1000", "44100", "1")), CreateResult::Created);
  const auto& w = state.doc.samples;
  EXPECT_EQ(w[0], 0);
  EXPECT_EQ(w[2], 4260);
  EXPECT_EQ(w[4], 8433);
  EXPECT_EQ(w[44], 214);
  // The right channel runs the same formula on the odd words.
  EXPECT_EQ(w[1], static_cast<std::int16_t>(
                      roundHalfEven(30000 * std::sin(3.14159265358979 * 1000 * 1 / 44100))));
}

// Near the end of ten minutes at 823 Hz the classic argument has drifted far enough from the
// exact one to change a word: Create keeps the classic word.
TEST_F(GeneratorTest, CwKeepsTheClassicWordWhereTheArgumentHasDrifted) {
  ASSERT_EQ(create(tone("SINE", "823", "44100", "600")), CreateResult::Created);
  const std::int64_t i = 52148472;
  EXPECT_EQ(state.doc.samples[static_cast<std::size_t>(i)], -27024);
  EXPECT_EQ(
      state.doc.samples[static_cast<std::size_t>(i)],
      roundHalfEven(30000 * std::sin(3.14159265358979 * 823 * static_cast<double>(i) / 44100)));
}

TEST_F(GeneratorTest, SquareStartsLow) {
  ASSERT_EQ(create(tone("SQUARE", "1000", "44100", "1")), CreateResult::Created);
  EXPECT_EQ(state.doc.samples[0], -30000);
  EXPECT_EQ(state.doc.samples[2], 30000);
}

TEST_F(GeneratorTest, TriangleRampsByTheExactSlope) {
  ASSERT_EQ(create(tone("TRIANGLE", "1000", "44100", "1")), CreateResult::Created);
  // 4 × P × F / R per frame: 4 × 30000 × 1000 / 44100.
  const double slope = 4.0 * 30000 * 1000 / 44100;
  for (int k = 1; k <= 5; ++k)
    EXPECT_NEAR(state.doc.samples[2 * (k - 1)], k * slope, 0.51) << "frame " << k - 1;
}

TEST_F(GeneratorTest, FmAndAmWithEqualFrequenciesAreCw) {
  ASSERT_EQ(create(tone("SINE", "700", "22050", "1")), CreateResult::Created);
  const std::vector<std::int16_t> cw(state.doc.samples.begin(), state.doc.samples.end());
  for (const char* modulation : {"FM", "AM", "fm"}) {
    Settings s = tone("SINE", "700", "22050", "1");
    s.formatBox[2] = modulation;
    ASSERT_EQ(createAgain(s), CreateResult::Created);
    EXPECT_TRUE(std::equal(cw.begin(), cw.end(), state.doc.samples.begin())) << modulation;
  }
}

struct Measured {
  const char* function;
  const char* freq;
  const char* rate;
};

void PrintTo(const Measured& m, std::ostream* os) {
  *os << m.function << " " << m.freq << " Hz at " << m.rate;
}

class GeneratorFrequency : public GeneratorTest, public ::testing::WithParamInterface<Measured> {};

TEST_P(GeneratorFrequency, MeasuresTheFrequencyAskedFor) {
  const Measured& m = GetParam();
  ASSERT_EQ(create(tone(m.function, m.freq, m.rate, "10")), CreateResult::Created);
  const double rate = std::stod(m.rate);
  const double want = std::stod(m.freq);
  for (int side : {kLeft, kRight}) {
    const double got = measuredFrequency(channel(side), rate);
    EXPECT_NEAR(got, want, want * 0.001) << (side == kLeft ? "left" : "right");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Functions, GeneratorFrequency,
    ::testing::Values(Measured{"SINE", "1000", "44100"}, Measured{"SINE", "440", "48000"},
                      Measured{"SINE", "12345.5", "96000"}, Measured{"SQUARE", "1000", "44100"},
                      Measured{"SQUARE", "250", "8000"}, Measured{"TRIANGLE", "1000", "44100"},
                      Measured{"TRIANGLE", "3000", "48000"}, Measured{"TRIANGLE", "60", "11025"}),
    [](const ::testing::TestParamInfo<Measured>& info) {
      std::string name =
          std::string(info.param.function) + "_" + info.param.freq + "_" + info.param.rate;
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

struct Sweep {
  const char* function;
  double from;
  double to;
};

void PrintTo(const Sweep& p, std::ostream* os) {
  *os << p.function << " " << p.from << " to " << p.to;
}

class GeneratorSweep : public GeneratorTest, public ::testing::WithParamInterface<Sweep> {};

// A linear sweep over 10 s runs at from + (to - from) × t / 10 at time t; the cycles counted
// between the first and last rising crossing of a window give the mean frequency there, which
// for a linear sweep is its frequency halfway between those crossings.
TEST_P(GeneratorSweep, StartsAtFreqAndEndsAtFreq2) {
  const Sweep& p = GetParam();
  Settings s = tone(p.function, "0", "48000", "10");
  s.freqDisplay = {formatNumber(p.from), formatNumber(p.from), formatNumber(p.to),
                   formatNumber(p.to)};
  s.formatBox = {"SWEEP", "sweep", "CW"};
  ASSERT_EQ(create(s), CreateResult::Created);
  const double rate = 48000;
  const std::size_t window = 9600;  // 0.2 s
  for (int side : {kLeft, kRight}) {
    const auto x = channel(side);
    ASSERT_EQ(x.size(), 480000u);
    for (std::size_t from : {std::size_t{0}, x.size() / 2, x.size() - window}) {
      const auto t = testing::risingCrossings(x, from, from + window);
      ASSERT_GE(t.size(), 2u);
      const double measured = static_cast<double>(t.size() - 1) * rate / (t.back() - t.front());
      const double mid = (t.front() + t.back()) / 2 / rate;
      const double expected = p.from + (p.to - p.from) * mid / 10;
      EXPECT_NEAR(measured, expected, expected * 0.001)
          << (side == kLeft ? "left" : "right") << " at " << mid << " s";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Functions, GeneratorSweep,
                         ::testing::Values(Sweep{"SINE", 200, 2000}, Sweep{"SINE", 5000, 300},
                                           Sweep{"SQUARE", 200, 2000}, Sweep{"TRIANGLE", 2000, 200},
                                           Sweep{"SINE", 10, 10000}),
                         [](const ::testing::TestParamInfo<Sweep>& info) {
                           return std::string(info.param.function) + "_" +
                                  std::to_string(static_cast<int>(info.param.from)) + "_" +
                                  std::to_string(static_cast<int>(info.param.to));
                         });

// AM at depth V: the envelope is 200 × A × (1 + V/100 × sin(2π F2 t)), continuous across each
// second. Each carrier peak (the carrier is sampled exactly at its peaks: 24 frames a cycle)
// is compared with the envelope at its time. F2 = 10.5 Hz: a restart at each second would jump.
TEST_F(GeneratorTest, AmEnvelopeFollowsTheModulatorWithoutRestarting) {
  Settings s = tone("SINE", "2000", "48000", "3");
  s.freqDisplay = {"2000", "2000", "10.5", "10.5"};
  s.formatBox[2] = "AM";
  s.amplitude = {"50", "50"};
  s.depth = "60";
  ASSERT_EQ(create(s), CreateResult::Created);
  const auto x = channel(kLeft);
  ASSERT_EQ(x.size(), 144000u);
  for (std::size_t cycle = 0; cycle + 24 <= x.size(); cycle += 24) {
    std::size_t peak = cycle;
    for (std::size_t k = cycle; k < cycle + 24; ++k)
      if (std::abs(x[k]) > std::abs(x[peak])) peak = k;
    const double t = static_cast<double>(peak) / 48000;
    const double envelope = 200 * 50 * (1 + 0.6 * std::sin(2 * M_PI * 10.5 * t));
    ASSERT_NEAR(std::abs(x[peak]), envelope, 2) << "at " << t << " s";
  }
}

// FM at depth V: the carrier runs at F × (1 + V² / 100000 × sin(2π F2 t)), ±10 % at V = 100,
// continuously. Over a window the mean is F plus the integral of the swing.
TEST_F(GeneratorTest, FmDeviationFollowsTheModulator) {
  Settings s = tone("SINE", "2000", "48000", "3");
  s.freqDisplay = {"2000", "2000", "10.5", "10.5"};
  s.formatBox[2] = "FM";
  s.depth = "100";
  ASSERT_EQ(create(s), CreateResult::Created);
  const auto x = channel(kLeft);
  const double rate = 48000;
  const double w = 2 * M_PI * 10.5;
  for (std::size_t from = 0; from + 240 <= 140000; from += 1000) {  // 5 ms windows
    const auto t = testing::risingCrossings(x, from, from + 240);
    ASSERT_GE(t.size(), 2u);
    const double t1 = t.front() / rate;
    const double t2 = t.back() / rate;
    const double measured = static_cast<double>(t.size() - 1) / (t2 - t1);
    const double expected = 2000 + 200 * (std::cos(w * t1) - std::cos(w * t2)) / (w * (t2 - t1));
    ASSERT_NEAR(measured, expected, 2) << "at " << t1 << " s";
  }
}

TEST_F(GeneratorTest, PskInvertsTheCarrierWhileTheKeyIsNegative) {
  Settings s = tone("SINE", "1000", "8000", "1");
  s.freqDisplay = {"1000", "1000", "10", "10"};
  s.formatBox[2] = "PSK";
  ASSERT_EQ(create(s), CreateResult::Created);
  const double pi = 3.14159265358979;
  for (std::int64_t k = 0; k <= state.doc.lastWord - 2; k += 7) {
    const double v = roundHalfEven(30000 * std::sin(pi * 1000 * static_cast<double>(k) / 8000));
    const bool inverted = std::sin(pi * 10 * static_cast<double>(k) / 8000) < 0;
    ASSERT_EQ(state.doc.samples[static_cast<std::size_t>(k)], inverted ? -v : v) << k;
  }
}

TEST_F(GeneratorTest, NoiseScalesTheGeneratorsValues) {
  Settings s = tone("NOISE", "1000", "8000", "1");
  s.amplitude = {"40", "100"};
  platform::Random reference;
  ASSERT_EQ(create(s), CreateResult::Created);
  // The left channel draws first, then the right.
  for (int side : {kLeft, kRight}) {
    const double a = side == kLeft ? 40 : 100;
    for (double word : channel(side)) {
      const auto v = static_cast<float>((reference.draw() - 0.5) * a);
      ASSERT_EQ(word, roundHalfEven(v * 380.0));
      ASSERT_LE(std::abs(word), a * 190);
    }
    // The left loop runs to word N = 16000 as well, one word past the last whole frame.
    if (side == kLeft) reference.draw();
  }
}

TEST_F(GeneratorTest, UnknownFunctionOrModulationLeavesTheChannelSilent) {
  Settings s = tone("SINE", "1000", "8000", "1");
  s.functionBox[kLeft] = "SAWTOOTH";
  ASSERT_EQ(create(s), CreateResult::Created);
  auto left = channel(kLeft);
  EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](double v) { return v == 0; }));
  auto right = channel(kRight);
  EXPECT_TRUE(std::any_of(right.begin(), right.end(), [](double v) { return v != 0; }));

  s = tone("sine", "1000", "8000", "1");
  s.formatBox[2] = "QAM";
  ASSERT_EQ(createAgain(s), CreateResult::Created);
  EXPECT_TRUE(std::all_of(state.doc.samples.begin(), state.doc.samples.end(),
                          [](std::int16_t v) { return v == 0; }));
}

TEST_F(GeneratorTest, DocumentFieldsLabelsAndView) {
  state.copy.words.assign(100, 7);
  state.copy.copyLength = 100;
  state.doc.overflow.dimension(10);
  state.doc.filePath = "/music/old.wav";
  bool panelShownWhileWorking = false;
  loop.onYield = [&] { panelShownWhileWorking |= state.waitPanelVisible; };

  Settings s = tone("SINE", "1000", "44100", "2.5");
  ASSERT_EQ(create(s), CreateResult::Created);
  const Document& doc = state.doc;
  EXPECT_EQ(doc.lastWord, 441000);
  EXPECT_EQ(doc.dataBytes, 441000);
  EXPECT_EQ(doc.audioBytes, 441000);  // 2.5 s × 44100 frames × 4 bytes
  EXPECT_EQ(doc.samples.upper(), 441000);
  EXPECT_EQ(doc.channels, 2);
  EXPECT_EQ(doc.bitsPerSample, 16);
  EXPECT_EQ(doc.sampleRate, 44100);
  EXPECT_EQ(doc.lengthSeconds, 2.0f);  // the length display truncates
  EXPECT_EQ(doc.lengthTicks, 2.5f);
  EXPECT_FALSE(doc.largeFile);
  EXPECT_TRUE(doc.overflow.empty());
  EXPECT_TRUE(doc.modified);
  EXPECT_EQ(doc.fileKind, "wav");
  EXPECT_EQ(doc.docName, "untitled.wav");
  EXPECT_EQ(doc.sourceFile, "Untitled.wav");
  EXPECT_EQ(state.copy.copyLength, 0);
  EXPECT_EQ(state.copy.words.size(), 2u);
  EXPECT_EQ(state.view.spanMs, 2500);
  EXPECT_EQ(state.view.viewStart, 0);
  EXPECT_EQ(state.texts.total, "0:02");
  EXPECT_EQ(state.texts.caption, "Kelvora  | untitled.wav");
  EXPECT_EQ(state.texts.channels, "Stereo");
  EXPECT_EQ(state.texts.bitRate, "16 BITS");
  EXPECT_EQ(state.texts.convBits, "Convert 16 bit to 8 bit");
  EXPECT_EQ(state.texts.convChannel, "Convert stereo to mono");
  EXPECT_EQ(state.texts.sampRate, "44100");
  EXPECT_EQ(state.texts.duration, "2.5");
  EXPECT_TRUE(panelShownWhileWorking);
  EXPECT_FALSE(state.waitPanelVisible);
  EXPECT_TRUE(prompts.messages().empty());

  // Every frame of the audio is written on both channels; the stored half past it stays silent.
  const auto left = channel(kLeft);
  ASSERT_EQ(left.size(), 110250u);
  EXPECT_NE(left.back(), 0);
  EXPECT_NE(channel(kRight).back(), 0);
  for (std::int64_t i = doc.audioBytes / 2 + 1; i <= doc.lastWord; ++i)
    ASSERT_EQ(doc.samples[static_cast<std::size_t>(i)], 0) << i;
}

TEST_F(GeneratorTest, AmplitudeThatDoesNotConvertKeepsThePreviousOne) {
  Settings s = tone("SQUARE", "1000", "8000", "1");
  s.amplitude = {"20", "30"};
  ASSERT_EQ(create(s), CreateResult::Created);
  s.amplitude = {"", "loud"};
  ASSERT_EQ(createAgain(s), CreateResult::Created);
  EXPECT_EQ(state.doc.samples[0], -20 * 300);
  EXPECT_EQ(state.doc.samples[1], 30 * 300);  // sin(π F / R) > 0 at the first right word

  GeneratorTest::fields = Fields{};
  ASSERT_EQ(createAgain(s), CreateResult::Created);  // nothing before: amplitude 0
  EXPECT_EQ(state.doc.samples[0], 0);
}

struct PromptCase {
  platform::Answer answer;
  CreateResult result;
};

TEST_F(GeneratorTest, SaveChangesPromptComesFirstAndCancelEndsCreate) {
  for (const PromptCase& c : {PromptCase{platform::Answer::Cancel, CreateResult::Cancelled},
                              PromptCase{platform::Answer::No, CreateResult::Created}}) {
    state = AppState{};
    state.doc.modified = true;
    state.doc.docName = "song.wav";
    state.doc.sampleRate = 22050;
    state.doc.samples[3] = 1234;
    prompts.answer(c.answer);
    EXPECT_EQ(create(tone("SINE", "1000", "44100", "1")), c.result);
    ASSERT_FALSE(prompts.messages().empty());
    EXPECT_EQ(prompts.messages().back(), "Do you want to save changes to song.wav ?");
    EXPECT_EQ(prompts.shown().back().title, "Save Changes?");
    if (c.result == CreateResult::Cancelled) {
      EXPECT_EQ(state.doc.samples[3], 1234);
      EXPECT_EQ(state.doc.sampleRate, 22050);
      EXPECT_TRUE(state.doc.modified);
    } else {
      EXPECT_EQ(state.doc.sampleRate, 44100);
    }
  }
}

TEST_F(GeneratorTest, RefusedSettingsChangeNoSamples) {
  state.doc.samples[3] = 1234;
  state.doc.sampleRate = 22050;
  Settings s = tone("SINE", "1000", "500", "1");
  EXPECT_EQ(create(s), CreateResult::Refused);
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{kSampleRateRange});
  EXPECT_EQ(state.doc.samples[3], 1234);
  EXPECT_EQ(state.doc.sampleRate, 22050);
  EXPECT_FALSE(state.waitPanelVisible);
  EXPECT_EQ(loop.yields, 0);
}

// 600 s at 48000 Hz is 115,200,000 data bytes: a large document, played through two buffers.
// Its words are held once: the overflow store that the second buffer reads is made by Play, as
// a view of the store (the player's tests check that), and Create copies nothing into it.
TEST_F(GeneratorTest, LongDocumentIsLargeAndHoldsItsWordsOnce) {
  Settings s = tone("NOISE", "1000", "48000", "600");
  ASSERT_EQ(create(s), CreateResult::Created);
  const Document& doc = state.doc;
  EXPECT_EQ(doc.dataBytes, 115'200'000);
  EXPECT_EQ(doc.audioBytes, 115'200'000);
  EXPECT_TRUE(doc.largeFile);
  EXPECT_TRUE(doc.overflow.empty());
  const std::int64_t audioWords = doc.audioBytes / 2;
  EXPECT_NE(doc.samples[static_cast<std::size_t>(audioWords - 1)], 0);
  EXPECT_EQ(state.texts.total, "10:00");

  // The next short document empties it again.
  ASSERT_EQ(createAgain(tone("SINE", "1000", "8000", "1")), CreateResult::Created);
  EXPECT_FALSE(state.doc.largeFile);
  EXPECT_TRUE(state.doc.overflow.empty());
}

}  // namespace
}  // namespace kelvora::generator
