// The Welch spectrum: each window's scale (a tone reads its own level at its peak), the segments
// averaged, a block shorter than one segment, and the live spectrum of the latest frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/spectrum.h"

namespace kelvora::analysis {
namespace {

// Interleaved stereo float frames: a sine of `amplitude` at `hz` on the left, half of it on the
// right.
std::vector<float> stereoSine(double hz, double amplitude, std::size_t frames, double rate) {
  std::vector<float> out(2 * frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const double v =
        amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
    out[2 * i] = static_cast<float>(v);
    out[2 * i + 1] = static_cast<float>(v / 2);
  }
  return out;
}

double peakDb(const Spectrum& s, int ch) {
  const auto& p = s.power[static_cast<std::size_t>(ch)];
  return powerDb(*std::max_element(p.begin(), p.end()));
}

struct WindowCase {
  Window window;
  double binOffset;  // where the tone sits between two bins
  double tolerance;  // dB of the peak against the tone's level
};

class WindowScale : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowScale, AToneReadsItsLevelAtThePeak) {
  const WindowCase& c = GetParam();
  constexpr double rate = 48000;
  constexpr std::size_t n = 4096;
  const double hz = (200 + c.binOffset) * rate / n;
  const auto frames = stereoSine(hz, 0.5, 8 * n, rate);
  SpectrumAnalyser analyser;
  const Spectrum s = analyser.welch(floatFrames(frames.data(), 2, 8 * n, rate), n, c.window);
  EXPECT_EQ(s.segments, 15u);
  EXPECT_NEAR(peakDb(s, 0), 20 * std::log10(0.5), c.tolerance);
  EXPECT_NEAR(peakDb(s, 1), 20 * std::log10(0.25), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowScale,
                         ::testing::Values(WindowCase{Window::Hann, 0, 0.01},
                                           WindowCase{Window::BlackmanHarris, 0, 0.01},
                                           WindowCase{Window::FlatTop, 0, 0.01},
                                           // Flat-top keeps the level between bins too.
                                           WindowCase{Window::FlatTop, 0.5, 0.02}));

TEST(Welch, ShorterThanOneSegmentIsOnePaddedSegment) {
  constexpr double rate = 44100;
  const auto frames = stereoSine(1000, 0.5, 3000, rate);
  SpectrumAnalyser analyser;
  const Spectrum s = analyser.welch(floatFrames(frames.data(), 2, 3000, rate), 8192, Window::Hann);
  EXPECT_EQ(s.segments, 1u);
  ASSERT_EQ(s.bins(), 4097u);
  const auto& p = s.power[0];
  const auto peak = static_cast<double>(std::max_element(p.begin(), p.end()) - p.begin());
  EXPECT_NEAR(peak * s.binHz(), 1000, s.binHz());
  EXPECT_NEAR(peakDb(s, 0), 20 * std::log10(0.5), 1.5);  // off-bin Hann loses up to 1.42 dB
}

TEST(Welch, LeftoverFramesGetASegmentEndingWithTheAudio) {
  constexpr double rate = 44100;
  constexpr std::size_t n = 4096;
  // Silence, then a 5 kHz tone in the last 1000 frames, past the last whole step.
  std::vector<float> frames(2 * (8 * n + 1000), 0.0f);
  const auto tone = stereoSine(5000, 0.5, 1000, rate);
  std::copy(tone.begin(), tone.end(), frames.end() - 2000);
  SpectrumAnalyser analyser;
  const Spectrum s =
      analyser.welch(floatFrames(frames.data(), 2, 8 * n + 1000, rate), n, Window::Hann);
  EXPECT_EQ(s.segments, 16u);
  const auto& p = s.power[0];
  const auto peak = static_cast<double>(std::max_element(p.begin(), p.end()) - p.begin());
  EXPECT_NEAR(peak * s.binHz(), 5000, 2 * s.binHz());
}

TEST(Welch, NoFramesIsAnEmptySpectrum) {
  SpectrumAnalyser analyser;
  const Spectrum s = analyser.welch(floatFrames(nullptr, 2, 0, 44100), 1024, Window::Hann);
  EXPECT_EQ(s.segments, 0u);
  for (const auto& p : s.power) EXPECT_EQ(*std::max_element(p.begin(), p.end()), 0.0);
}

TEST(Latest, FollowsTheLastFrames) {
  constexpr double rate = 44100;
  // A second of 1 kHz, then 8192 frames of 3 kHz: the latest 8192 frames are all 3 kHz.
  auto frames = stereoSine(1000, 0.5, 44100, rate);
  const auto tail = stereoSine(3000, 0.5, 8192, rate);
  frames.insert(frames.end(), tail.begin(), tail.end());
  SpectrumAnalyser analyser;
  const Spectrum& s =
      analyser.latest(floatFrames(frames.data(), 2, 44100 + 8192, rate), 8192, Window::Hann);
  const auto& p = s.power[0];
  const auto peak = static_cast<double>(std::max_element(p.begin(), p.end()) - p.begin());
  EXPECT_NEAR(peak * s.binHz(), 3000, s.binHz());
  EXPECT_LT(powerDb(p[static_cast<std::size_t>(std::nearbyint(1000 / s.binHz()))]), -60);
}

TEST(Latest, FewerFramesThanTheSizeReadSilenceBefore) {
  const auto frames = stereoSine(2000, 0.5, 1000, 44100);
  SpectrumAnalyser analyser;
  const Spectrum& s =
      analyser.latest(floatFrames(frames.data(), 2, 1000, 44100), 4096, Window::Hann);
  const auto& p = s.power[1];
  const auto peak = static_cast<double>(std::max_element(p.begin(), p.end()) - p.begin());
  EXPECT_NEAR(peak * s.binHz(), 2000, 2 * s.binHz());
}

TEST(FftSize, PowersOfTwoFrom1024To65536) {
  struct Row {
    std::size_t n;
    bool valid;
  };
  for (const Row& r : {Row{512, false}, Row{1024, true}, Row{1536, false}, Row{8192, true},
                       Row{65536, true}, Row{131072, false}, Row{0, false}})
    EXPECT_EQ(validFftSize(r.n), r.valid) << r.n;
}

TEST(WindowNames, RoundTrip) {
  for (Window w : {Window::Hann, Window::BlackmanHarris, Window::FlatTop})
    EXPECT_EQ(windowFromName(windowName(w)), w);
  EXPECT_FALSE(windowFromName("hamming").has_value());
}

}  // namespace
}  // namespace kelvora::analysis
