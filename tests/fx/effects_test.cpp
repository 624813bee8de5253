// The seven sound effects measured against what they promise: gains, levels and times within
// the tolerances of each table, and sound that stays finite and normal whatever they are given.

#include "fx/effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace kelvora::fx {
namespace {

// Every measurement below runs at this rate, so its frame counts follow from it: 48 frames to the
// millisecond, 4800 to a tenth of a second.
constexpr int kRate = 48000;
constexpr double kPi = std::numbers::pi;

// Builds an interleaved stereo buffer with the same tone on both channels. The frame count
// truncates, so 1.0 s gives 48000 frames, or 96000 floats.
std::vector<float> sine(double hz, double amplitude, double seconds) {
  const auto n = static_cast<std::size_t>(seconds * kRate);
  std::vector<float> s(2 * n);
  for (std::size_t i = 0; i < n; ++i)
    s[2 * i] = s[2 * i + 1] = static_cast<float>(amplitude * std::sin(2 * kPi * hz * i / kRate));
  return s;
}

// Takes the buffer by value, so the caller keeps its input to compare against. A fresh effect for
// each call means no state carries from one measurement to the next. The whole buffer goes through
// one process call, with frames counted as floats over two.
std::vector<float> run(int index, const EffectParams& p, std::vector<float> s) {
  auto e = makeEffect(index, kRate);
  e->setParams(p);
  e->process(s.data(), static_cast<std::int64_t>(s.size() / 2));
  return s;
}

// RMS level in dB of the left channel over frames [from, to).
double levelDb(const std::vector<float>& s, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[2 * i]) * s[2 * i];
  // The 1e-30 floor keeps silence finite, at about -300 dB, instead of taking the log of zero.
  return 10 * std::log10(sum / static_cast<double>(to - from) + 1e-30);
}

// Amplitude of the left channel's component at `hz` over frames [from, to).
double component(const std::vector<float>& s, double hz, std::size_t from, std::size_t to) {
  // Correlates the samples with a cosine and a sine at hz, as one bin of a discrete Fourier
  // transform. Scaling by two over the frame count turns the sum into the tone's amplitude, so a
  // 0.25 sine reads back near 0.25 when the window holds whole cycles.
  double re = 0, im = 0;
  for (std::size_t i = from; i < to; ++i) {
    re += s[2 * i] * std::cos(2 * kPi * hz * i / kRate);
    im += s[2 * i] * std::sin(2 * kPi * hz * i / kRate);
  }
  return 2 * std::hypot(re, im) / static_cast<double>(to - from);
}

// Gain in dB of the equaliser on a tone at `hz`, measured on the settled second half.
double eqGain(const EqParams& p, double hz) {
  const auto in = sine(hz, 0.25, 1.0);
  const auto out = run(0, p, in);
  const std::size_t n = in.size() / 2;
  // Frames 24000 to 48000 are compared, which leaves out the first half-second where the filter
  // settles. The gain is the output's level less the input's.
  return levelDb(out, n / 2, n) - levelDb(in, n / 2, n);
}

// centre in Hz, bandwidth in semitones as the trace prints them, gain in dB.
struct EqCase {
  float center, bandwidth, gain;
};

TEST(Equaliser, GainAtTheCentreIsTheSetGainAndAnOctaveOutsideTheBandIsFlat) {
  const EqCase cases[] = {{1000, 12, 6}, {1000, 12, 15},  {1000, 12, -15}, {80, 12, 15},
                          {2960, 6, 10}, {8000, 12, -15}, {440, 36, 12},   {16000, 1, 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.center << " Hz, " << c.bandwidth << " st, " << c.gain);
    const EqParams p{c.center, c.bandwidth, c.gain};
    // At 48 kHz a centre above the band's top is held just below it.
    const double centre = std::min<double>(c.center, 0.45 * kRate);
    EXPECT_NEAR(eqGain(p, centre), c.gain, 0.5);
    // Only octave-wide bands are checked off the band, and only where 1.5 octaves up (a factor of
    // 2√2) stays below 21600 Hz. So 1000 Hz is checked at 2828 and 354 Hz, while 8000 Hz would
    // need 22627 Hz and is skipped.
    if (c.bandwidth == 12 && c.center * 2 * std::sqrt(2.0) < 0.45 * kRate) {
      // The band spans half an octave each side; one octave further is 1.5 octaves out.
      EXPECT_NEAR(eqGain(p, c.center * std::pow(2.0, 1.5)), 0, 1.0);
      EXPECT_NEAR(eqGain(p, c.center / std::pow(2.0, 1.5)), 0, 1.0);
    }
  }
}

TEST(Compressor, SteadyToneOverTheThresholdComesOutReducedByTheRatio) {
  // overDb is the input's RMS level above the threshold; a negative value puts the tone below it.
  struct Case {
    float threshold, overDb, ratio, gain;
  };
  const Case cases[] = {
      {-30, 20, 4, 0}, {-30, 20, 4, 6}, {-40, 12, 2, -3}, {-20, -10, 4, 0}, {-50, 30, 100, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threshold << " dB, +" << c.overDb << ", " << c.ratio);
    CompressorParams p;
    p.threshold = c.threshold;
    p.ratio = c.ratio;
    p.gain = c.gain;
    // An attack of 10 ms and a release of 100 ms settle well inside the first half-second, so the
    // second half measured below is steady.
    p.attack = 10;
    p.release = 100;
    p.predelay = 0;
    // A sine's RMS level is its amplitude less 3 dB.
    const double rms = c.threshold + c.overDb;
    // For -10 dB RMS the amplitude is 0.316 × 1.414 ≈ 0.447.
    const auto in = sine(1000, std::pow(10.0, rms / 20) * std::sqrt(2.0), 1.0);
    const auto out = run(5, p, in);
    const std::size_t n = in.size() / 2;
    const double over = std::max(0.0, static_cast<double>(c.overDb));
    // The part above the threshold is cut by 1 - 1/ratio. At a -30 dB threshold, 20 dB over, ratio
    // 4, 15 dB come off, so -10 dB comes out at -25 dB, or -19 dB with 6 dB of gain. Below the
    // threshold, over is 0 and only the gain applies.
    const double expected = rms - over * (1 - 1 / c.ratio) + c.gain;
    EXPECT_NEAR(levelDb(out, n / 2, n), expected, 0.3);
  }
}

// Time in ms from `start` until the compressor's gain (output over input level, in 1 ms steps)
// has gone 63 % of the way from its value before `start` to its settled value.
double gainTimeConstantMs(const std::vector<float>& in, const std::vector<float>& out,
                          std::size_t start, std::size_t end) {
  // Gain is read in 48-frame windows, and comparing output with input over the same window cancels
  // the tone's own level.
  const std::size_t ms = kRate / 1000;
  auto gainAt = [&](std::size_t frame) {
    return levelDb(out, frame, frame + ms) - levelDb(in, frame, frame + ms);
  };
  // The levels two milliseconds before start and two before end stand for the old and the settled
  // gain, so start must be at least 96 frames in.
  const double before = gainAt(start - 2 * ms);
  const double after = gainAt(end - 2 * ms);
  // The mark is 63.2 % (1 - 1/e) of the change: the time constant of an exponential approach.
  const double mark = before + (after - before) * (1 - std::exp(-1.0));
  // Steps a quarter millisecond (12 frames) at a time. Whether the gain falls (attack) or rises
  // (release) picks the comparison. The result is -1 when the mark is never reached before end.
  for (std::size_t f = start; f + ms < end; f += ms / 4)
    if ((after < before) ? gainAt(f) <= mark : gainAt(f) >= mark)
      return static_cast<double>(f - start) * 1000 / kRate;
  return -1;
}

TEST(Compressor, AttackAndReleaseTimesHoldWithin30Percent) {
  const float times[][2] = {{50, 500}, {200, 1000}, {20, 2000}};
  for (const auto& t : times) {
    SCOPED_TRACE(testing::Message() << "attack " << t[0] << ", release " << t[1]);
    CompressorParams p;
    p.threshold = -30;
    p.ratio = 4;
    p.gain = 0;
    p.attack = t[0];
    p.release = t[1];
    p.predelay = 0;
    // Quiet, loud (20 dB over), quiet again.
    const std::size_t a = kRate,
                      b = a + static_cast<std::size_t>(t[0] * 10 * kRate / 1000) + kRate / 2;
    const std::size_t c = b + static_cast<std::size_t>(t[1] * 8 * kRate / 1000);
    std::vector<float> in(2 * c);
    for (std::size_t i = 0; i < c; ++i) {
      // -10 dB RMS is 20 dB over the -30 dB threshold, and -50 dB is 20 dB under it.
      const double amp = (i >= a && i < b) ? std::pow(10.0, -10 / 20.0) * std::sqrt(2.0)
                                           : std::pow(10.0, -50 / 20.0) * std::sqrt(2.0);
      in[2 * i] = in[2 * i + 1] = static_cast<float>(amp * std::sin(2 * kPi * 1000 * i / kRate));
    }
    const auto out = run(5, p, in);
    EXPECT_NEAR(gainTimeConstantMs(in, out, a, b), t[0], t[0] * 0.3);
    EXPECT_NEAR(gainTimeConstantMs(in, out, b, c), t[1], t[1] * 0.3);
  }
}

TEST(Compressor, PredelayDelaysTheSound) {
  CompressorParams p;
  p.predelay = 2;
  p.gain = 0;
  p.threshold = 0;
  // A single impulse at frame 0 in 1000 frames of silence must come out unchanged 96 frames later,
  // at float 192 on the left channel, with frame 0 left silent.
  std::vector<float> in(2 * 1000, 0.0f);
  in[0] = in[1] = 0.5f;
  const auto out = run(5, p, in);
  EXPECT_FLOAT_EQ(out[2 * 96], 0.5f);  // 2 ms at 48 kHz
  EXPECT_EQ(out[0], 0.0f);
}

TEST(Gargle, EnvelopeOfASteadyToneIsModulatedAtTheRate) {
  // Each pair is a modulation rate in Hz and a wave shape. One second of input means rate cycles
  // are expected.
  for (const auto& [rate, shape] :
       {std::pair{5, kSine}, {50, kTriangle}, {190, kSine}, {1000, kTriangle}}) {
    SCOPED_TRACE(testing::Message() << rate << " Hz, shape " << shape);
    // Steady full-scale DC: the envelope is the output itself.
    std::vector<float> in(2 * kRate, 0.5f);
    const auto out = run(3, GargleParams{rate, shape}, in);
    // Rising crossings of the envelope's middle, one per cycle.
    int crossings = 0;
    for (std::size_t i = 1; i < in.size() / 2; ++i)
      if (out[2 * (i - 1)] < 0.25f && out[2 * i] >= 0.25f) ++crossings;
    EXPECT_NEAR(crossings, rate, 1);
    // The modulation must reach full depth, with the envelope running from silence up to the input
    // level of 0.5.
    const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
    EXPECT_NEAR(*lo, 0.0f, 0.01f);
    EXPECT_NEAR(*hi, 0.5f, 0.01f);
  }
}

// The wet path's delay in frames at each frame, read back from a ramp (which a linearly
// interpolated delay line reproduces exactly): out = in(t − delay).
std::vector<double> wetDelay(int index, const EffectParams& p, int channel, double seconds) {
  // The ramp climbs 1e-6 per frame and reaches 0.192 after 4 s. There a float's step is about
  // 1.5e-8, a resolution near 0.015 frames against the 0.1 tolerance.
  const auto n = static_cast<std::size_t>(seconds * kRate);
  constexpr double kStep = 1e-6;
  std::vector<float> in(2 * n);
  for (std::size_t i = 0; i < n; ++i) in[2 * i] = in[2 * i + 1] = static_cast<float>(i * kStep);
  const auto out = run(index, p, in);
  std::vector<double> d;
  // The first 4800 frames are skipped so the line has filled. The sample read, divided by the
  // step, gives the input frame it came from.
  for (std::size_t i = kRate / 10; i < n; ++i)
    d.push_back(static_cast<double>(i) - out[2 * i + channel] / kStep);
  return d;
}

struct SweepCase {
  int index;  // 1 chorus, 6 flanger
  // delayMs is the shortest delay; depth is the percentage of sweepMs, the widest swing, that the
  // sweep adds.
  float delayMs, depth, frequency, sweepMs;
  std::int32_t shape;
};

TEST(ChorusAndFlanger, WetPathIsADelaySweptBetweenItsBoundsAtTheSetFrequency) {
  const SweepCase cases[] = {{1, 4, 24, 2, 10, kSine},     {1, 10, 100, 0.5f, 10, kTriangle},
                             {1, 20, 50, 5, 10, kSine},    {6, 3, 77, 7, 4, kSine},
                             {6, 1, 100, 1, 4, kTriangle}, {6, 4, 0, 3, 4, kSine}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.index == 1 ? "chorus " : "flanger ") << c.delayMs
                                    << " ms, depth " << c.depth << ", " << c.frequency << " Hz");
    EffectParams p;
    if (c.index == 1)
      p = ChorusParams{100, c.depth, 0, c.frequency, c.shape, c.delayMs, 2};
    else
      p = FlangerParams{100, c.depth, 0, c.frequency, c.shape, c.delayMs, 2};
    const auto d = wetDelay(c.index, p, 0, 4.0);
    const auto [lo, hi] = std::minmax_element(d.begin(), d.end());
    const double frames = kRate / 1000.0;
    EXPECT_NEAR(*lo, c.delayMs * frames, 0.1);
    // The longest delay is the base plus depth percent of the sweep. A 4 ms chorus at depth 24
    // adds 2.4 ms, for 307.2 frames; a 3 ms flanger at 77 adds 3.08 ms, for 291.84 frames.
    EXPECT_NEAR(*hi, (c.delayMs + c.depth / 100 * c.sweepMs) * frames, 0.1);
    // Depth 0 holds the delay still, so there are no cycles to count.
    if (c.depth > 0) {
      const double middle = (*lo + *hi) / 2;
      int crossings = 0;
      for (std::size_t i = 1; i < d.size(); ++i)
        if (d[i - 1] < middle && d[i] >= middle) ++crossings;
      // 187200 frames make 3.9 s, so a 2 Hz sweep expects about 7.8 crossings.
      const double seconds = static_cast<double>(d.size()) / kRate;
      EXPECT_NEAR(crossings, c.frequency * seconds, 1);
    }
  }
}

TEST(ChorusAndFlanger, PhaseSetsTheRightChannelsSweepAgainstTheLeft) {
  // Phase 4 is 180 degrees: the right delay is longest where the left is shortest.
  const ChorusParams p{100, 100, 0, 1, kSine, 5, 4};
  const auto left = wetDelay(1, p, 0, 2.0);
  const auto right = wetDelay(1, p, 1, 2.0);
  for (std::size_t i = 0; i < left.size(); i += 1000)
    EXPECT_NEAR(left[i] + right[i], 2 * 5 * 48.0 + 10 * 48.0, 0.2);
}

// The Feed back sliders reach +-100: at their ends a burst still dies away in the line instead of
// ringing on at full level.
TEST(ChorusAndFlanger, FeedbackAtTheSlidersEndsDecays) {
  for (const float feedback : {-100.0f, 100.0f}) {
    for (const int index : {1, 6}) {
      SCOPED_TRACE(testing::Message() << (index == 1 ? "chorus " : "flanger ") << feedback);
      EffectParams p;
      if (index == 1)
        p = ChorusParams{100, 0, feedback, 0, kSine, 2, 2};
      else
        p = FlangerParams{100, 0, feedback, 0, kSine, 2, 2};
      // The slider ends must pass validation before their decay means anything.
      ASSERT_EQ(validate(p), "");
      auto s = sine(1000, 0.5, 4.0);
      // 4800 frames of tone are followed by 3.9 s of silence.
      std::fill(s.begin() + 2 * kRate / 10, s.end(), 0.0f);  // a tenth of a second of tone
      const auto out = run(index, p, s);
      const std::size_t n = out.size() / 2;
      // The last half-second must sit more than 40 dB below the burst.
      EXPECT_LT(levelDb(out, n - kRate / 2, n), levelDb(out, 0, kRate / 10) - 40);
    }
  }
}

TEST(ChorusAndFlanger, WetDryZeroPassesTheInputUnchanged) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1);
  std::vector<float> in(2 * 20000);
  for (auto& x : in) x = u(rng);
  // Vector equality needs every float identical, so with the mix at 0 the depth, feedback and
  // sweep must leave no trace.
  EXPECT_EQ(run(1, ChorusParams{0, 50, 90, 3, kSine, 10, 1}, in), in);
  EXPECT_EQ(run(6, FlangerParams{0, 80, -90, 7, kTriangle, 2, 3}, in), in);
}

TEST(Distortion, HarmonicsGrowWithEdgeAndTheLevelFollowsTheGain) {
  DistortionParams p;
  // An 8 kHz pre-lowpass passes the 500 Hz tone's harmonics up to the seventh, at 3500 Hz.
  p.preLowpassCutoff = 8000;
  p.postEqCenter = 4000;
  p.postEqBandwidth = 100;
  p.gain = 0;
  const auto in = sine(500, 0.8, 0.5);
  const std::size_t n = in.size() / 2;
  double previous = -1;
  for (const float edge : {0.0f, 20.0f, 50.0f, 100.0f}) {
    p.edge = edge;
    const auto out = run(2, p, in);
    double harmonics = 0;
    for (int h = 2; h <= 7; ++h) harmonics += std::pow(component(out, 500.0 * h, n / 2, n), 2);
    // Distortion is the RMS of harmonics 2 to 7 over the fundamental, both measured on the second
    // half.
    const double thd = std::sqrt(harmonics) / component(out, 500, n / 2, n);
    SCOPED_TRACE(testing::Message() << "edge " << edge << ": " << thd);
    if (edge == 0) {
      EXPECT_LT(thd, 0.01);
    }
    // previous starts at -1 so the first edge passes. Each larger edge must then strictly raise
    // the distortion, which must end above 20 %.
    EXPECT_GT(thd, previous);
    previous = thd;
  }
  EXPECT_GT(previous, 0.2);
  p.edge = 40;
  for (const float gain : {-10.0f, -33.0f, -60.0f}) {
    p.gain = gain;
    // The same settings with gain 0 serve as the reference, so the level difference isolates the
    // gain, which must hold to within 0.05 dB.
    const auto loud = [&] {
      auto q = p;
      q.gain = 0;
      return run(2, q, in);
    }();
    EXPECT_NEAR(levelDb(run(2, p, in), n / 2, n) - levelDb(loud, n / 2, n), gain, 0.05);
  }
}

// Decay time to −60 dB of the sound after frame `from`, from the energy decay curve between
// −5 and −35 dB.
double decaySeconds(const std::vector<float>& out, std::size_t from) {
  const std::size_t n = out.size() / 2;
  // The extra zero at the end seeds the backward sum, so edc[i] is the energy of both channels
  // from frame i to the end.
  std::vector<double> edc(n - from + 1, 0.0);
  for (std::size_t i = n; i-- > from;) {
    const double e = static_cast<double>(out[2 * i]) * out[2 * i] +
                     static_cast<double>(out[2 * i + 1]) * out[2 * i + 1];
    edc[i - from] = edc[i - from + 1] + e;
  }
  const double total = edc[0];
  std::size_t t5 = 0, t35 = 0;
  for (std::size_t i = 0; i < edc.size(); ++i) {
    const double db = 10 * std::log10(edc[i] / total + 1e-30);
    // A t5 of 0 can mean not yet found, since edc[0] is the total, at 0 dB.
    if (t5 == 0 && db <= -5) t5 = i;
    if (db <= -35) {
      t35 = i;
      break;
    }
  }
  // The 30 dB fall from -5 to -35 dB is doubled to give the 60 dB time: 24000 frames between them
  // means 1.0 s.
  return 2.0 * static_cast<double>(t35 - t5) / kRate;
}

TEST(Reverb, ImpulseDecaysBy60DbInTheReverbTime) {
  for (const float time : {300.0f, 1000.0f, 2300.0f, 3000.0f}) {
    SCOPED_TRACE(testing::Message() << time << " ms");
    // The third value is the reverb time in ms, and the fourth the high-frequency ratio, just
    // under the 1 that validation refuses.
    const ReverbParams p{0, 0, time, 0.999f};
    // The buffer is 1.5 reverb times plus a second: 1000 ms gives 120000 frames.
    std::vector<float> in(2 * static_cast<std::size_t>(kRate * time / 1000 * 1.5 + kRate), 0.0f);
    in[0] = in[1] = 1;
    const auto out = run(4, p, in);
    // The dry impulse is the first frame; the reverberation follows it.
    EXPECT_NEAR(decaySeconds(out, 1), time / 1000, time / 1000 * 0.25);
  }
}

TEST(Reverb, HighFrequencyRatioShortensTheDecayOfHighFrequencies) {
  auto tailAfterBurst = [](double hz, float ratio) {
    const ReverbParams p{0, 0, 1500, ratio};
    auto in = sine(hz, 0.5, 3.0);
    std::fill(in.begin() + 2 * kRate / 5, in.end(), 0.0f);  // a 200 ms burst
    // The decay is measured from frame 14400, 100 ms after the burst ends, so the burst itself is
    // not counted.
    return decaySeconds(run(4, p, in), kRate / 5 + kRate / 10);
  };
  const double highFull = tailAfterBurst(8000, 0.999f);
  const double highShort = tailAfterBurst(8000, 0.2f);
  EXPECT_LT(highShort, 0.5 * highFull);
  // At 100 Hz the ratio may change the decay by no more than a quarter of the full high-frequency
  // time.
  EXPECT_NEAR(tailAfterBurst(100, 0.2f), tailAfterBurst(100, 0.999f), 0.25 * highFull);
}

TEST(Effects, StayFiniteAndNormalThroughChangesAndSilence) {
  // Every effect at the ends of its ranges, changed while it plays, then given silence: nothing
  // may turn NaN or infinite, and the tails must reach zero without lingering in subnormals.
  std::mt19937 rng(11);
  for (int index = 0; index < 7; ++index) {
    SCOPED_TRACE(shortName(index));
    for (const int rate : {8000, 44100, 192000}) {
      auto e = makeEffect(index, rate);
      const auto fields = paramFields(index);
      std::vector<float> block(2 * 512);
      for (int round = 0; round < 40; ++round) {
        EffectParams p = defaultParams(index);
        for (std::size_t f = 0; f < fields.size(); ++f) {
          // An integer from 0 to 2, halved, puts each field at its minimum, middle or maximum.
          const double pick = std::uniform_int_distribution<int>(0, 2)(rng) / 2.0;
          setFieldValue(p, static_cast<int>(f),
                        fields[f].min + pick * (fields[f].max - fields[f].min));
        }
        ASSERT_EQ(validate(p), "");
        // Parameters change between blocks while the effect still holds state from earlier rounds.
        e->setParams(p);
        for (std::size_t i = 0; i < block.size(); ++i)
          block[i] = std::uniform_real_distribution<float>(-1, 1)(rng);
        e->process(block.data(), 512);
        for (const float x : block) ASSERT_TRUE(std::isfinite(x));
      }
      std::fill(block.begin(), block.end(), 0.0f);
      // 400·rate/512·6/100 blocks is about 24 s of silence at every rate; at 8 kHz that is 375
      // blocks, or 192000 frames. Only the last block is checked.
      for (int round = 0; round < 400 * rate / 512 * 6 / 100; ++round) {
        std::fill(block.begin(), block.end(), 0.0f);
        e->process(block.data(), 512);
      }
      for (const float x : block) {
        ASSERT_TRUE(std::isfinite(x));
        ASSERT_NE(std::fpclassify(x), FP_SUBNORMAL);
      }
    }
  }
}

TEST(EffectParams, RangesRefuseTheOutsideAndAcceptTheEnds) {
  struct Case {
    EffectParams p;
    bool ok;
  };
  ChorusParams chorusDelay50;
  chorusDelay50.delay = 50;
  CompressorParams attack0;
  attack0.attack = 0;
  ReverbParams hf1;
  hf1.hfRatio = 1;
  // Each end is accepted, and a value just past it is refused: an EQ centre of 80 against 79,
  // feedback of ±100 against 100.5, and a NaN gain.
  const Case cases[] = {
      {EqParams{80, 1, -15}, true},
      {EqParams{16000, 36, 15}, true},
      {EqParams{79, 6, 0}, false},
      {EqParams{1000, 0.5f, 0}, false},
      {EqParams{1000, 6, NAN}, false},
      {chorusDelay50, false},
      {attack0, false},
      {CompressorParams{}, true},
      {GargleParams{1, 0}, true},
      {GargleParams{1001, 1}, false},
      {GargleParams{100, 2}, false},
      {hf1, false},
      {ReverbParams{-96, -96, 0.001f, 0.001f}, true},
      {FlangerParams{}, true},
      {FlangerParams{50, 50, 50, 5, 1, 4.5f, 0}, false},
      {FlangerParams{50, 50, -100, 5, 1, 2, 0}, true},
      {FlangerParams{50, 50, 100.5f, 5, 1, 2, 0}, false},
      {ChorusParams{23, 24, 100, 2, 1, 4, 0}, true},
      {ChorusParams{23, 24, -100.5f, 2, 1, 4, 0}, false},
      {DistortionParams{0, 100, 8000, 8000, 8000}, true},
      {DistortionParams{-41, 23, 1940, 200, 99}, false},
  };
  // validate returns an empty string for an accepted record and a message otherwise, which is
  // printed on failure.
  for (const auto& c : cases) EXPECT_EQ(validate(c.p).empty(), c.ok) << validate(c.p);
}

TEST(EffectChain, RefusesUnknownEffectsAndMismatchedRecords) {
  std::string error;
  const std::vector<std::string> ids = {std::string(kChorusId), std::string(kReverbId)};
  auto chain = EffectChain::make(ids, kRate, error);
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->size(), 2u);
  // A record is accepted only when it matches the effect at that slot. Slot 1 is the reverb, slot
  // 0 the chorus, and slot 2 is past the end.
  EXPECT_EQ(checkParams(*chain, 1, ReverbParams{}), "");
  EXPECT_NE(checkParams(*chain, 0, ReverbParams{}), "");
  EXPECT_NE(checkParams(*chain, 2, ReverbParams{}), "");
  const std::vector<std::string> bad = {"GUID_DSFX_STANDARD_ECHO"};
  // One unknown id fails the whole chain and fills in the error.
  EXPECT_FALSE(EffectChain::make(bad, kRate, error));
  EXPECT_NE(error, "");
}

}  // namespace
}  // namespace kelvora::fx
