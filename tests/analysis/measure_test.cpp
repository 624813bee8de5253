// The measurements against references that numpy computes at test time (reference.py, by least
// squares in the time domain) on signals sox makes, and the loudness of EBU's reference tone.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/loudness.h"
#include "analysis/measure.h"
#include "analysis/samples.h"
#include "core/app_state.h"
#include "fileio/commands.h"
#include "platform/services.h"
#include "support/cli_run.h"
#include "support/scripted_prompts.h"
#include "support/test_files.h"
#include "support/watching_loop.h"

namespace kelvora::analysis {
namespace {

using testing::ScratchDir;

// One channel's figures from reference.py, in the order each output line gives them: peak and RMS
// in dBFS, strongest frequency, THD percent and SNR in dB.
struct Reference {
  double peakDbfs = 0, rmsDbfs = 0, frequencyHz = 0, thdPercent = 0, snrDb = 0;
};

// reference.py's line for each channel of `path`.
std::vector<Reference> numpyReference(const std::string& path) {
  // Stays empty when popen fails or nothing parses, and make then stops on its size check with the
  // reference.py message.
  std::vector<Reference> out;
  const std::string command = "/usr/bin/python3 " + testing::shellQuoted(KELVORA_REFERENCE_PY) +
                              " " + testing::shellQuoted(path);
  // popen hands the command to the shell, which is why both the script path and the WAV path are
  // shell-quoted above.
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  std::string text;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  pclose(p);
  std::istringstream lines(text);
  Reference r;
  // Each pass takes five numbers, one channel. A trailing partial line or any non-numeric text
  // ends the loop without pushing, so only whole records count.
  while (lines >> r.peakDbfs >> r.rmsDbfs >> r.frequencyHz >> r.thdPercent >> r.snrDb)
    out.push_back(r);
  return out;
}

class Measured : public ::testing::Test {
 protected:
  // Runs the sox commands (with {dir} for the scratch folder) that leave {dir}/signal.wav, opens
  // it and measures it whole.
  void make(const std::string& commands) {
    // The loop repeats until no {dir} is left, replacing its 5 characters each time with the
    // quoted scratch path.
    std::string c = commands;
    for (std::size_t at; (at = c.find("{dir}")) != std::string::npos;)
      c.replace(at, 5, testing::shellQuoted(dir.path("").string()));
    // A nonzero shell status stops the test and prints the expanded commands.
    ASSERT_EQ(testing::runShell(c), 0) << c;
    path = dir.path("signal.wav").string();
    // open reads the file named by pendingPath; the document must be Loaded before its samples are
    // measured.
    state.doc.pendingPath = path;
    ASSERT_EQ(fileio::open(state, services).result, fileio::OpenResult::Loaded);
    figures = measure(analyser, documentSamples(state.doc));
    reference = numpyReference(path);
    // Equal counts guard every reference[ch] index in the tests, and mean the reference found as
    // many channels as the measurement.
    ASSERT_EQ(reference.size(), figures.channels.size()) << "reference.py failed on " << path;
  }

  ScratchDir dir;
  AppState state;
  platform::ScriptedPrompts prompts;
  testing::WatchingLoop loop;
  // Members are built in declaration order, so prompts and loop must stay declared above services,
  // which takes both.
  platform::Services services{prompts, loop};
  SpectrumAnalyser analyser;
  std::string path;
  Figures figures;
  std::vector<Reference> reference;
};

struct ToneCase {
  const char* name;
  double hz;
  const char* sox;  // writes {dir}/signal.wav
};

// gtest prints a parameter with this instead of its raw bytes, so a failing case shows its name.
void PrintTo(const ToneCase& c, std::ostream* os) {
  *os << c.name;
}

class Tone : public Measured, public ::testing::WithParamInterface<ToneCase> {};

// The strongest frequency to 0.01 Hz, and the levels to 0.01 dB, on one-second tones.
TEST_P(Tone, FrequencyAndLevelsMatchTheReference) {
  make(GetParam().sox);
  for (std::size_t ch = 0; ch < figures.channels.size(); ++ch) {
    SCOPED_TRACE(ch);
    const ChannelFigures& f = figures.channels[ch];
    const Reference& r = reference[ch];
    // These are dereferenced below, hence ASSERT rather than EXPECT.
    ASSERT_TRUE(f.frequencyHz && f.peakDbfs && f.rmsDbfs);
    // Checking the reference against the synthesised tone first shows whether a mismatch lies in
    // numpy's figure or in measure's.
    EXPECT_NEAR(r.frequencyHz, GetParam().hz, 0.01);
    EXPECT_NEAR(*f.frequencyHz, r.frequencyHz, 0.01);
    EXPECT_NEAR(*f.peakDbfs, r.peakDbfs, 0.01);
    EXPECT_NEAR(*f.rmsDbfs, r.rmsDbfs, 0.01);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sox, Tone,
    ::testing::Values(
        ToneCase{"sine997", 997,
                 "sox -D -n -r 44100 -b 16 -c 2 {dir}/signal.wav synth 1 sine 997 vol 0.5"},
        ToneCase{"sine1k", 1000,
                 "sox -D -n -r 44100 -b 16 -c 1 {dir}/signal.wav synth 1 sine 1000 vol 0.9"},
        ToneCase{"sine3k3", 3300,
                 "sox -D -n -r 48000 -b 16 -c 2 {dir}/signal.wav synth 1 sine 3300 vol 0.25"},
        ToneCase{"sine1kOffset", 1000,
                 "sox -D -n -r 44100 -b 16 -c 1 {dir}/signal.wav synth 1 sine 1000 vol 0.5 "
                 "dcshift 0.1"}),
    [](const auto& info) { return std::string(info.param.name); });

// A 0.005 third harmonic on a 0.5 fundamental is an amplitude ratio of 0.01, so THD is 1 %. The
// summed peak of at most 0.505 stays below full scale.
TEST_F(Measured, ThdOfAKnownThirdHarmonic) {
  // 1 kHz at half scale plus 1 % of it at 3 kHz.
  make(
      "sox -D -n -r 44100 -b 16 -c 1 {dir}/a.wav synth 2 sine 1000 vol 0.5 && "
      "sox -D -n -r 44100 -b 16 -c 1 {dir}/b.wav synth 2 sine 3000 vol 0.005 && "
      "sox -D -m -v 1 {dir}/a.wav -v 1 {dir}/b.wav {dir}/signal.wav");
  const ChannelFigures& f = figures.channels[0];
  ASSERT_TRUE(f.thdPercent && f.thdnPercent);
  EXPECT_NEAR(reference[0].thdPercent, 1.0, 0.05);
  EXPECT_NEAR(*f.thdPercent, reference[0].thdPercent, 0.05);
  // THD+N adds the noise to the harmonics, so it cannot read below THD.
  EXPECT_GE(*f.thdnPercent, *f.thdPercent);
}

TEST_F(Measured, SnrOfASineInWhiteNoise) {
  make(
      "sox -D -n -r 44100 -b 16 -c 1 {dir}/a.wav synth 2 sine 1000 vol 0.5 && "
      "sox -D -n -r 44100 -b 16 -c 1 {dir}/b.wav synth 2 whitenoise vol 0.01 && "
      "sox -D -m -v 1 {dir}/a.wav -v 1 {dir}/b.wav {dir}/signal.wav");
  const ChannelFigures& f = figures.channels[0];
  ASSERT_TRUE(f.snrDb);
  // SNR is compared to 0.5 dB rather than 0.01, the noise being random.
  EXPECT_NEAR(*f.snrDb, reference[0].snrDb, 0.5);
}

// Noise still has an RMS level, but with no tone found there is nothing to take THD or SNR
// against.
TEST_F(Measured, NoiseAloneIsNoTone) {
  make("sox -D -n -r 44100 -b 16 -c 1 {dir}/signal.wav synth 1 whitenoise vol 0.5");
  const ChannelFigures& f = figures.channels[0];
  EXPECT_TRUE(f.rmsDbfs.has_value());
  EXPECT_FALSE(f.thdPercent.has_value());
  EXPECT_FALSE(f.snrDb.has_value());
}

// EBU Tech 3341 (loudness metering, "EBU Mode"), test case 1: a stereo 1 kHz sine at -23.0 dBFS
// reads -23.0 +/- 0.1 LUFS integrated.
TEST_F(Measured, EbuTech3341ReferenceToneReadsMinus23Lufs) {
  // vol -23dB puts the sine's peak at -23 dBFS, which is also the true peak the last check
  // expects.
  make("sox -D -n -r 48000 -b 16 -c 2 {dir}/signal.wav synth 20 sine 1000 vol -23dB");
  ASSERT_TRUE(figures.loudnessLufs && figures.truePeakDbtp);
  EXPECT_NEAR(*figures.loudnessLufs, -23.0, 0.1);
  EXPECT_NEAR(*figures.truePeakDbtp, -23.0, 0.1);
}

TEST(Silence, HasNoLevelsFrequencyOrLoudness) {
  // 2 * 48000 words are 48000 interleaved stereo frames, one second of silence.
  const std::vector<std::int16_t> zeros(2 * 48000, 0);
  SpectrumAnalyser analyser;
  const Figures f = measure(analyser, {.data = zeros.data(),
                                       .encoding = Encoding::Signed16,
                                       .channels = 2,
                                       .frames = 48000,
                                       .sampleRate = 48000});
  ASSERT_EQ(f.channels.size(), 2u);
  for (const ChannelFigures& c : f.channels) {
    // On silence the levels are absent rather than a very low dB value, while DC is present and
    // exactly zero.
    EXPECT_FALSE(c.peakDbfs || c.rmsDbfs || c.frequencyHz || c.thdPercent || c.snrDb);
    ASSERT_TRUE(c.dc.has_value());
    EXPECT_EQ(*c.dc, 0.0);
  }
  EXPECT_FALSE(f.loudnessLufs || f.truePeakDbtp);
}

// A long region is measured in blocks with a call between them (where a window is served), and
// the figures are the same as without the calls.
TEST(Between, IsCalledBetweenBlocksAndChangesNoFigure) {
  // Ten seconds, 441000 frames: long enough that each stage works in many blocks.
  constexpr std::int64_t kFrames = 10 * 44100;
  std::vector<std::int16_t> words(2 * kFrames);
  for (std::int64_t i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i) / 44100;
    // Left gets 997 Hz at amplitude 12000, right 3001 Hz at 9000, both well inside the int16
    // range.
    words[static_cast<std::size_t>(2 * i)] =
        static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * M_PI * 997 * t)));
    words[static_cast<std::size_t>(2 * i + 1)] =
        static_cast<std::int16_t>(std::lround(9000 * std::sin(2 * M_PI * 3001 * t)));
  }
  const Samples samples{.data = words.data(),
                        .encoding = Encoding::Signed16,
                        .channels = 2,
                        .frames = kFrames,
                        .sampleRate = 44100};
  SpectrumAnalyser analyser;
  Spectrum plain, served;
  const Figures without = measure(analyser, samples, {}, &plain);
  int calls = 0;
  // The callback only counts, so any difference in the figures would come from measure itself.
  const Figures with = measure(analyser, samples, {.between = [&calls] { ++calls; }}, &served);
  // levels: 27 blocks a channel; Welch: 106 segments a channel; loudness: 7 blocks.
  EXPECT_GE(calls, 2 * 27 + 2 * 106 + 7);
  // Exact equality, not a tolerance: splitting the work around the calls must not change a single
  // bin.
  EXPECT_EQ(plain.power, served.power);
  ASSERT_EQ(with.channels.size(), 2u);
  for (std::size_t ch = 0; ch < 2; ++ch) {
    EXPECT_EQ(with.channels[ch].peakDbfs, without.channels[ch].peakDbfs);
    EXPECT_EQ(with.channels[ch].rmsDbfs, without.channels[ch].rmsDbfs);
    EXPECT_EQ(with.channels[ch].frequencyHz, without.channels[ch].frequencyHz);
    EXPECT_EQ(with.channels[ch].thdPercent, without.channels[ch].thdPercent);
  }
  // Loudness and true peak are checked too, since their blocks also have calls between them.
  EXPECT_EQ(with.loudnessLufs, without.loudnessLufs);
  EXPECT_EQ(with.truePeakDbtp, without.truePeakDbtp);
}

}  // namespace
}  // namespace kelvora::analysis
