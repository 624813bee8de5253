#include "fx/effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/approx_math.h"
#include "fx/block_math.h"
#include "fx/building_blocks.h"

namespace kelvora::fx {

namespace {

// ---------------------------------------------------------------------------------------------

class Equaliser final : public Effect {
 public:
  explicit Equaliser(std::int32_t rate) : rate_(rate) { setParams(EqParams{}); }
  // The band spans the frequencies boosted (or cut) by at least 3 dB, or by half the gain when
  // that is 6 dB or less, so a strong boost keeps to its band instead of lifting an octave
  // beyond it.
  void setParams(const EffectParams& p) override {
    const auto& r = std::get<EqParams>(p);
    const double g = r.gain;
    if (std::abs(g) < 1e-3) {
      filter_.set(1, 0, 0, 1, 0, 0);
      return;
    }
    const double edgeDb = std::abs(g) > 6 ? std::copysign(3.0, g) : g / 2;
    const double peak = std::pow(10.0, g / 20);       // amplitude gain at the centre
    const double edge = std::pow(10.0, edgeDb / 10);  // power gain at the band's edges
    const double omega = std::pow(2.0, r.bandwidth / 24.0);
    const double u = (omega * omega - 1) * (omega * omega - 1) / (omega * omega);
    const double q = std::sqrt((peak - edge / peak) / (u * (edge - 1)));
    const double octaves = 2 * std::asinh(1 / (2 * q)) / std::log(2.0);
    filter_.peaking(rate_, r.center, octaves, g);
  }
  void process(float* f, std::int64_t n) override {
    for (std::int64_t done = 0; done < n;) {
      const int count = static_cast<int>(std::min<std::int64_t>(kBlock, n - done));
      filter_.runInterleaved(f + 2 * done, count);
      done += count;
    }
  }

 private:
  static constexpr int kBlock = 4096;

  double rate_;
  Biquad filter_;
};

// Chorus and flanger: each channel's wet path is a delay line read at a delay that an LFO sweeps
// between `delay` and `delay` + depth % of `sweepMs`, with feedback into the line.
class ModulatedDelay final : public Effect {
 public:
  ModulatedDelay(std::int32_t rate, double maxDelayMs, double sweepMs, bool chorus)
      : rate_(rate), sweepMs_(sweepMs), chorus_(chorus) {
    std::size_t size = 1;
    while (size < static_cast<std::size_t>((maxDelayMs + sweepMs) * rate / 1000) + 8) size *= 2;
    line_.assign(2 * size, 0.0f);
    mask_ = size - 1;
    if (chorus)
      setParams(ChorusParams{});
    else
      setParams(FlangerParams{});
  }

  void setParams(const EffectParams& p) override {
    auto take = [&](const auto& r) {
      mix_ = r.wetDry / 100.0f;
      // The Feed back sliders reach +-100; a line fed back whole would ring without end, so
      // the ends feed back 99 %.
      feedback_ = std::clamp(r.feedback, -99.0f, 99.0f) / 100.0f;
      minDelay_ = r.delay * rate_ / 1000;
      swing_ = r.depth / 100.0 * sweepMs_ * rate_ / 1000;
      lfo_.step = r.frequency / rate_;
      lfo_.sine = r.waveform == kSine;
      rightOffset_ = (r.phase - 2) * 0.25;
      // How far the delay from an LFO value within approx::kSineError of the library's can
      // lie from the library's own: the LFO's difference through the swing, and a rounding
      // of each step on either side; doubled for safety.
      bound_ =
          2 * (swing_ * (approx::kSineError + 0x1p-50) / 2 + (minDelay_ + swing_ + 1) * 0x1p-51);
    };
    if (chorus_)
      take(std::get<ChorusParams>(p));
    else
      take(std::get<FlangerParams>(p));
  }

  void process(float* f, std::int64_t n) override {
    for (std::int64_t done = 0; done < n;) {
      const int count = static_cast<int>(std::min<std::int64_t>(kBlock, n - done));
      lfo_.takePhases(phases_.data(), count);
      for (int ch = 0; ch < 2; ++ch) readPositions(ch, count);
      runLines(f + 2 * done, count);
      done += count;
    }
  }

 private:
  static constexpr int kBlock = 256;

  // The delay in frames for an LFO value.
  double delayFor(double lfo) const { return std::max(1.0, minDelay_ + swing_ * (lfo + 1) / 2); }

  // The positions in its line that channel `ch` reads at over the next `count` frames, from the
  // phases in phases_. The sine LFO is taken inline for the whole block and the library's sine
  // only where the inline value might move a position by a unit in its last place (see
  // core/approx_math.h), so the positions are the library's.
  void readPositions(int ch, int count) {
    const double offset = ch == 0 ? 0.0 : rightOffset_;
    const auto w = static_cast<double>(write_);
    double* pos = positions_[ch].data();
    if (!lfo_.sine) {
      for (int k = 0; k < count; ++k)
        pos[k] = (w + k) - delayFor(Lfo::shape(phases_[k] + offset, false));
      return;
    }
    if (sinePositions(phases_.data(), count, offset, w, minDelay_, swing_, bound_, pos) == 0)
      return;
    for (int k = 0; k < count; ++k) {
      if (!std::isnan(pos[k])) continue;
      pos[k] = (w + k) - delayFor(std::sin(Lfo::argument(phases_[k] + offset)));
    }
  }

  // The inline part of readPositions: NaN where the position is left open; returns how many are.
  KELVORA_AVX2_CLONE static int sinePositions(const double* __restrict phases, int count,
                                              double offset, double w, double minDelay,
                                              double swing, double bound, double* __restrict pos) {
    int open = 0;
    for (int k = 0; k < count; ++k) {
      const double d = std::max(
          1.0, minDelay + swing * (approx::sine(Lfo::argument(phases[k] + offset)) + 1) / 2);
      const double at = w + k;
      const double p = at - d;
      const bool decided = approx::decidesDouble(p, (at - p) - d, bound);
      pos[k] = decided ? p : std::numeric_limits<double>::quiet_NaN();
      open += decided ? 0 : 1;
    }
    return open;
  }

  // The delay lines over `count` frames at the positions found, both channels side by side:
  // the lines are interleaved (slot j holds the left line's j at 2j, the right's at 2j + 1), and
  // each position is taken less a whole base below every read, which is exact and leaves the
  // whole part small enough for 32-bit lanes.
  void runLines(float* f, int count) {
    float* line = line_.data();
    const std::size_t mask = mask_;
    const std::size_t base =
        write_ - (mask + 1);  // at or below every read, as no delay passes the line
    const Pair baseAt = pairOf(static_cast<double>(base));
    const __m128 feedback = _mm_set1_ps(feedback_), mix = _mm_set1_ps(mix_),
                 dryShare = _mm_set1_ps(1 - mix_);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)),
                 tiny = _mm_set1_ps(1e-25f);
    for (int i = 0; i < count; ++i) {
      const Pair at =
          _mm_sub_pd(_mm_loadh_pd(_mm_load_sd(&positions_[0][i]), &positions_[1][i]), baseAt);
      const __m128i whole =
          _mm_cvttpd_epi32(at);  // truncation is floor: the positions are positive
      const __m128 frac = _mm_cvtpd_ps(_mm_sub_pd(at, _mm_cvtepi32_pd(whole)));
      const auto left = base + static_cast<std::size_t>(_mm_cvtsi128_si32(whole));
      const auto right =
          base + static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(whole, 1)));
      const __m128 a = _mm_unpacklo_ps(_mm_load_ss(line + 2 * (left & mask)),
                                       _mm_load_ss(line + 2 * (right & mask) + 1));
      const __m128 b = _mm_unpacklo_ps(_mm_load_ss(line + 2 * ((left + 1) & mask)),
                                       _mm_load_ss(line + 2 * ((right + 1) & mask) + 1));
      const __m128 wet = _mm_add_ps(a, _mm_mul_ps(frac, _mm_sub_ps(b, a)));
      const __m128 x = loadFloatPair(f + 2 * i);
      const __m128 taken = _mm_add_ps(x, _mm_mul_ps(feedback, wet));
      const __m128 kept = _mm_cmpnlt_ps(_mm_and_ps(taken, magnitude), tiny);
      storeFloats(line + 2 * (write_ & mask), _mm_and_ps(taken, kept));
      storeFloats(f + 2 * i, _mm_add_ps(_mm_mul_ps(dryShare, x), _mm_mul_ps(mix, wet)));
      ++write_;
    }
  }

  double rate_;
  double sweepMs_;
  bool chorus_;
  std::vector<float> line_;
  std::size_t mask_ = 0;
  std::size_t write_ = 1 << 20;  // far from 0, so a read behind it never wraps below zero
  float mix_ = 0, feedback_ = 0;
  double minDelay_ = 0, swing_ = 0, rightOffset_ = 0, bound_ = 0;
  Lfo lfo_;
  std::array<double, kBlock> phases_{};                    // the LFO's phase at each frame
  std::array<std::array<double, kBlock>, 2> positions_{};  // where each channel reads
};

class Distortion final : public Effect {
 public:
  explicit Distortion(std::int32_t rate) : rate_(rate) { setParams(DistortionParams{}); }
  void setParams(const EffectParams& p) override {
    const auto& r = std::get<DistortionParams>(p);
    pre_.lowpass(rate_, r.preLowpassCutoff, std::numbers::sqrt2 / 2);
    const double center = usable(r.postEqCenter, rate_);
    post_.peaking(
        rate_, center,
        std::log2((center + r.postEqBandwidth / 2) / std::max(1.0, center - r.postEqBandwidth / 2)),
        6);
    drive_ = 0.05 + r.edge * 0.2;
    norm_ = 1 / std::tanh(drive_);
    gain_ = static_cast<float>(dbToAmp(r.gain));
  }

 private:
  static constexpr int kBlock = 256;

  static auto readFloats(const float* s) {
    return [s](int k) { return loadFloats(s + 2 * k); };
  }
  // The low-pass's outputs as floats, times the drive, into driven_ from frame `from`.
  auto intoDriven(int from = 0) {
    return [drive = pairOf(drive_), driven = driven_.data() + 2 * from](int k, Pair y) {
      _mm_storeu_pd(driven + 2 * k, _mm_mul_pd(drive, asFloats(y)));
    };
  }
  // The shaped block as floats, from frame `from`.
  auto readShaped(int from = 0) const {
    return [shaped = shaped_.data() + 2 * from](int k) {
      return asFloats(_mm_loadu_pd(shaped + 2 * k));
    };
  }
  // The peaking filter's outputs as floats, times the gain.
  auto intoFloats(float* s) const {
    return [s, gain = _mm_set1_ps(gain_)](int k, Pair y) {
      storeFloats(s + 2 * k, _mm_mul_ps(gain, _mm_cvtpd_ps(y)));
    };
  }
  // driven_ shaped into shaped_ over `count` frames.
  void shape(int count) {
    if (tanhTimes(driven_.data(), 2 * count, norm_, shaped_.data()) > 0)
      for (int i = 0; i < 2 * count; ++i)
        if (std::isnan(shaped_[i])) shaped_[i] = std::tanh(driven_[i]) * norm_;
  }

 public:
  // In blocks: the low-pass, the shaping of the whole block at once (the library's tanh only
  // where the inline one leaves the float open), then the peaking filter. The peaking filter of
  // one block runs beside the low-pass of the next, each filling the other's waits.
  void process(float* f, std::int64_t n) override {
    int pending = 0;  // frames of the block before, shaped and waiting for the peaking filter
    float* waiting = f;
    for (std::int64_t done = 0; done < n;) {
      const int count = static_cast<int>(std::min<std::int64_t>(kBlock, n - done));
      float* s = f + 2 * done;
      const int both = std::min(count, pending);
      Biquad::runTwo(pre_, post_, both, readFloats(s), intoDriven(), readShaped(),
                     intoFloats(waiting));
      pre_.runFrames(count - both, readFloats(s + 2 * both), intoDriven(both));
      post_.runFrames(pending - both, readShaped(both), intoFloats(waiting + 2 * both));
      shape(count);
      pending = count;
      waiting = s;
      done += count;
    }
    post_.runFrames(pending, readShaped(), intoFloats(waiting));
  }

 private:
  double rate_;
  Biquad pre_, post_;
  double drive_ = 1, norm_ = 1;
  float gain_ = 1;
  std::array<double, 2 * kBlock> driven_{}, shaped_{};  // a block before and after shaping
};

class Gargle final : public Effect {
 public:
  explicit Gargle(std::int32_t rate) : rate_(rate) { setParams(GargleParams{}); }
  void setParams(const EffectParams& p) override {
    const auto& r = std::get<GargleParams>(p);
    lfo_.step = r.rate / rate_;
    lfo_.sine = r.waveform == kSine;
  }
  // In blocks: the LFO's phases, then the gains of the whole block at once (the sine inline,
  // the library's only where the inline value leaves the float open; see core/approx_math.h).
  void process(float* f, std::int64_t n) override {
    for (std::int64_t done = 0; done < n;) {
      const int count = static_cast<int>(std::min<std::int64_t>(kBlock, n - done));
      lfo_.takePhases(phases_.data(), count);
      if (!lfo_.sine) {
        for (int k = 0; k < count; ++k) levels_[k] = (Lfo::shape(phases_[k], false) + 1) / 2;
      } else if (sineLevels(phases_.data(), count, levels_.data()) > 0) {
        for (int k = 0; k < count; ++k)
          if (std::isnan(levels_[k])) levels_[k] = (std::sin(Lfo::argument(phases_[k])) + 1) / 2;
      }
      float* s = f + 2 * done;
      for (int k = 0; k < count; ++k) {
        const auto m = static_cast<float>(levels_[k]);
        s[2 * k] *= m;
        s[2 * k + 1] *= m;
      }
      done += count;
    }
  }

 private:
  static constexpr int kBlock = 256;

  // (sin + 1) / 2 at each phase where the inline sine decides its float, NaN where it leaves it
  // open. Returns how many are open.
  KELVORA_AVX2_CLONE static int sineLevels(const double* __restrict phases, int count,
                                           double* __restrict levels) {
    int open = 0;
    for (int k = 0; k < count; ++k) {
      const double m = (approx::sine(Lfo::argument(phases[k])) + 1) / 2;
      const bool decided = approx::decidesFloat(m, approx::kSineError);
      levels[k] = decided ? m : std::numeric_limits<double>::quiet_NaN();
      open += decided ? 0 : 1;
    }
    return open;
  }

  double rate_;
  Lfo lfo_;
  std::array<double, kBlock> phases_{}, levels_{};  // a block's LFO phases and gains
};

// A feedback delay network of eight lines mixed by an orthogonal (Hadamard) matrix. Each line's
// loss is set so that the sound decays by 60 dB in the reverb time at low frequencies and in the
// reverb time times the high-frequency ratio at the top of the band.
class Reverb final : public Effect {
 public:
  static constexpr int kLines = 8;
  explicit Reverb(std::int32_t rate) : rate_(rate) {
    constexpr std::array<double, kLines> kMs = {29.7, 37.1, 41.1, 43.7, 53.3, 59.9, 67.1, 73.7};
    std::size_t rows = 1;
    for (int l = 0; l < kLines; ++l) {
      lengths_[l] = std::max<std::size_t>(1, static_cast<std::size_t>(kMs[l] * rate / 1000));
      while (rows <= lengths_[l]) rows *= 2;
    }
    lines_.assign(rows * kLines, 0.0f);
    mask_ = rows - 1;
    setParams(ReverbParams{});
  }

  void setParams(const EffectParams& p) override {
    const auto& r = std::get<ReverbParams>(p);
    inGain_ = static_cast<float>(dbToAmp(r.inGain));
    mixGain_ = static_cast<float>(dbToAmp(r.reverbMix));
    const double frames = r.reverbTime / 1000.0 * rate_;
    for (int l = 0; l < kLines; ++l) {
      const auto m = static_cast<double>(lengths_[l]);
      const double g0 = std::pow(10.0, -3 * m / frames);
      const double gHigh = std::pow(10.0, -3 * m / (frames * r.hfRatio));
      // One-pole loss filter: g0 at DC, gHigh at the top of the band.
      const double b = g0 + gHigh > 1e-30 ? (g0 - gHigh) / (g0 + gHigh) : 0.0;
      lossGain_[l] = g0 * (1 - b);
      lossPole_[l] = b;
    }
  }

  // The lines share one ring of rows, a row a frame holding what each line took in then, so a
  // frame's inputs go out in one store. The eight lines run as four pairs of lanes (line 2i and
  // 2i + 1 in pair i), so the left (even) and right (odd) wet sums build up side by side; every
  // sum and product is the one a line-by-line loop takes.
  void process(float* f, std::int64_t n) override {
    Pair gain[4], pole[4], held[4];
    for (int i = 0; i < 4; ++i) {
      gain[i] = _mm_loadu_pd(lossGain_.data() + 2 * i);
      pole[i] = _mm_loadu_pd(lossPole_.data() + 2 * i);
      held[i] = _mm_loadu_pd(state_.data() + 2 * i);
    }
    const Pair half = pairOf(0.5), scale = pairOf(1 / std::sqrt(static_cast<double>(kLines)));
    const Pair negateHigh = _mm_set_pd(-0.0, 0.0);
    const __m128 in = _mm_set1_ps(inGain_), mix = _mm_set1_ps(mixGain_);
    float* lines = lines_.data();
    const std::size_t mask = mask_;
    std::array<std::size_t, kLines> behind;  // each line's read row, less the frame's own
    for (int l = 0; l < kLines; ++l) behind[l] = pos_ - lengths_[l];
    for (std::int64_t k = 0; k < n; ++k) {
      const auto at = static_cast<std::size_t>(k);
      const __m128 dry = _mm_mul_ps(loadFloatPair(f + 2 * k), in);
      Pair wet = _mm_setzero_pd();
      Pair v[4];
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) {
        const float* a = lines + ((behind[2 * i] + at) & mask) * kLines + 2 * i;
        const float* b = lines + ((behind[2 * i + 1] + at) & mask) * kLines + 2 * i + 1;
        const Pair tap = _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(a), _mm_load_ss(b)));
        held[i] = flush(_mm_add_pd(_mm_mul_pd(gain[i], tap), _mm_mul_pd(pole[i], held[i])));
        wet = _mm_add_pd(wet, held[i]);
        // The first of the Hadamard butterflies, within the pair.
        v[i] = _mm_add_pd(_mm_unpacklo_pd(held[i], held[i]),
                          _mm_xor_pd(_mm_unpackhi_pd(held[i], held[i]), negateHigh));
      }
      // Then between pairs one and two apart.
#pragma GCC unroll 2
      for (int i : {0, 2}) {
        const Pair a = v[i], b = v[i + 1];
        v[i] = _mm_add_pd(a, b);
        v[i + 1] = _mm_sub_pd(a, b);
      }
#pragma GCC unroll 2
      for (int i : {0, 1}) {
        const Pair a = v[i], b = v[i + 2];
        v[i] = _mm_add_pd(a, b);
        v[i + 2] = _mm_sub_pd(a, b);
      }
      // What the lines take in: (dryL + dryR) in float, halved in double, on each line's share.
      const __m128 drySum = _mm_add_ss(dry, _mm_shuffle_ps(dry, dry, 1));
      const Pair input = _mm_mul_pd(_mm_cvtps_pd(_mm_shuffle_ps(drySum, drySum, 0)), half);
      __m128 taken[4];
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i)
        taken[i] = _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(v[i], scale), input));
      float* row = lines + ((pos_ + at) & mask) * kLines;
      _mm_storeu_ps(row, _mm_movelh_ps(taken[0], taken[1]));
      _mm_storeu_ps(row + 4, _mm_movelh_ps(taken[2], taken[3]));
      storeFloats(f + 2 * k, _mm_add_ps(dry, _mm_mul_ps(mix, _mm_cvtpd_ps(_mm_mul_pd(wet, half)))));
    }
    for (int i = 0; i < 4; ++i) _mm_storeu_pd(state_.data() + 2 * i, held[i]);
    pos_ += static_cast<std::size_t>(n);
  }

 private:
  double rate_;
  std::vector<float> lines_;  // rows of kLines, mask_ + 1 of them
  std::size_t mask_ = 0;
  std::array<std::size_t, kLines> lengths_{};
  std::array<double, kLines> lossGain_{}, lossPole_{}, state_{};
  std::size_t pos_ = 1 << 20;
  float inGain_ = 1, mixGain_ = 1;
};

// Feed-forward compressor: the level is the RMS of both channels over a short window, the gain
// reduction above the threshold follows the ratio and moves at the attack and release time
// constants, and the sound itself passes through the pre-delay so the gain can act ahead of it.
class Compressor final : public Effect {
 public:
  static constexpr double kDetectorMs = 10;
  static constexpr double kMaxPredelayMs = 4;
  explicit Compressor(std::int32_t rate) : rate_(rate) {
    std::size_t size = 1;
    while (size < static_cast<std::size_t>(kMaxPredelayMs * rate / 1000) + 2) size *= 2;
    delay_.assign(2 * size, 0.0f);
    mask_ = size - 1;
    detector_ = std::exp(-1000 / (kDetectorMs * rate));
    setParams(CompressorParams{});
  }

  void setParams(const EffectParams& p) override {
    const auto& r = std::get<CompressorParams>(p);
    gainDb_ = r.gain;
    threshold_ = r.threshold;
    slope_ = 1 - 1 / static_cast<double>(r.ratio);
    attack_ = std::exp(-1000 / (static_cast<double>(r.attack) * rate_));
    release_ = std::exp(-1000 / (static_cast<double>(r.release) * rate_));
    predelay_ = static_cast<std::size_t>(std::lround(r.predelay * rate_ / 1000));
    // A level below this is below the threshold by far more than the error of the library's
    // log10 (under a unit in the last place of at most 60 dB), so its decibels less the
    // threshold are negative and the target 0.
    quiet_ = std::pow(10.0, threshold_ / 10) * (1 - 1e-9);
  }

  // In blocks: the level frame by frame, its decibels (the library's log10 only above the
  // threshold: below it the reduction's target is 0 whatever the log says), the gain reduction
  // frame by frame, the gains of the whole block at once (the library's pow only where the
  // inline one leaves the float open), then the pre-delay. The gain reduction of one block runs
  // beside the level of the next: two independent recursions filling each other's waits.
  void process(float* f, std::int64_t n) override {
    int pending = 0;  // frames of the block before, with targets, waiting for the reduction
    float* waiting = f;
    for (std::int64_t done = 0; done < n;) {
      const int count = static_cast<int>(std::min<std::int64_t>(kBlock, n - done));
      float* s = f + 2 * done;
      const int both = std::min(count, pending);
      Level level(*this);
      Reduction reduction(*this);
      for (int i = 0; i < both; ++i) {
        level_[i] = level.step(s + 2 * i);
        reduction.step(i);
      }
      for (int i = both; i < count; ++i) level_[i] = level.step(s + 2 * i);
      for (int i = both; i < pending; ++i) reduction.step(i);
      power_ = level.power;
      reduction_ = _mm_cvtsd_f64(reduction.now);
      applyGains(waiting, pending);
      for (int i = 0; i < count; ++i)
        target_[i] = level_[i] < quiet_
                         ? 0.0
                         : std::max(0.0, (10 * std::log10(level_[i]) - threshold_) * slope_);
      pending = count;
      waiting = s;
      done += count;
    }
    Reduction reduction(*this);
    for (int i = 0; i < pending; ++i) reduction.step(i);
    reduction_ = _mm_cvtsd_f64(reduction.now);
    applyGains(waiting, pending);
  }

 private:
  static constexpr int kBlock = 256;

  // The detector's power, frame by frame; each frame's level is the power plus 1e-20.
  struct Level {
    double power, detector;
    explicit Level(const Compressor& c) : power(c.power_), detector(c.detector_) {}
    double step(const float* frame) {
      const double l = frame[0], r = frame[1];
      power = flush((l * l + r * r) / 2 + detector * (power - (l * l + r * r) / 2));
      return power + 1e-20;
    }
  };
  // The gain reduction following target_, frame by frame, into db_ as the gain in dB. The
  // attack or release constant is picked by a lane mask, not a branch: whether the level rises
  // or falls changes from frame to frame past any prediction.
  struct Reduction {
    Pair attack, release, gainDb, now;
    const double* target;
    double* db;
    explicit Reduction(Compressor& c)
        : attack(_mm_set_sd(c.attack_)),
          release(_mm_set_sd(c.release_)),
          gainDb(_mm_set_sd(c.gainDb_)),
          now(_mm_set_sd(c.reduction_)),
          target(c.target_.data()),
          db(c.db_.data()) {}
    void step(int i) {
      const Pair aim = _mm_load_sd(target + i);
      const Pair rising = _mm_cmpgt_sd(aim, now);
      const Pair k = _mm_or_pd(_mm_and_pd(rising, attack), _mm_andnot_pd(rising, release));
      now = _mm_add_sd(aim, _mm_mul_sd(k, _mm_sub_sd(now, aim)));
      _mm_store_sd(db + i, _mm_sub_sd(gainDb, now));
    }
  };

  // The gains in db_ as factors on `count` frames at `s`, through the pre-delay.
  void applyGains(float* s, int count) {
    if (decibelGains(db_.data(), count, gains_.data()) > 0)
      for (int i = 0; i < count; ++i)
        if (std::isnan(gains_[i])) gains_[i] = dbToAmp(db_[i]);
    const std::size_t size = mask_ + 1;
    for (int i = 0; i < count; ++i) {
      const auto g = static_cast<float>(gains_[i]);
      delay_[write_ & mask_] = s[2 * i];
      delay_[size + (write_ & mask_)] = s[2 * i + 1];
      const std::size_t read = write_ - predelay_;
      s[2 * i] = g * delay_[read & mask_];
      s[2 * i + 1] = g * delay_[size + (read & mask_)];
      ++write_;
    }
  }

  double rate_;
  std::vector<float> delay_;
  std::size_t mask_ = 0, write_ = 1 << 20, predelay_ = 0;
  double detector_ = 0, power_ = 0, reduction_ = 0;
  double gainDb_ = 0, threshold_ = 0, slope_ = 0, attack_ = 0, release_ = 0;
  double quiet_ = 0;
  // Each frame's level (its power), the reduction it aims at, its gain in dB and as a factor.
  std::array<double, kBlock> level_{}, target_{}, db_{}, gains_{};
};

}  // namespace

std::unique_ptr<Effect> makeEffect(int index, std::int32_t sampleRate) {
  switch (index) {
    case 0:
      return std::make_unique<Equaliser>(sampleRate);
    case 1:
      return std::make_unique<ModulatedDelay>(sampleRate, 20, 10, true);
    case 2:
      return std::make_unique<Distortion>(sampleRate);
    case 3:
      return std::make_unique<Gargle>(sampleRate);
    case 4:
      return std::make_unique<Reverb>(sampleRate);
    case 5:
      return std::make_unique<Compressor>(sampleRate);
    case 6:
      return std::make_unique<ModulatedDelay>(sampleRate, 4, 4, false);
    default:
      return nullptr;
  }
}

std::unique_ptr<EffectChain> EffectChain::make(std::span<const std::string> ids,
                                               std::int32_t sampleRate, std::string& error) {
  auto chain = std::unique_ptr<EffectChain>(new EffectChain);
  for (const auto& id : ids) {
    const int index = effectIndex(id);
    if (index < 0) {
      error = "There is no sound effect " + id + ".";
      return nullptr;
    }
    chain->effects_.push_back(makeEffect(index, sampleRate));
    chain->kinds_.push_back(index);
  }
  return chain;
}

void EffectChain::process(float* frames, std::int64_t count) {
  for (auto& e : effects_) e->process(frames, count);
}

std::string checkParams(const EffectChain& chain, std::size_t position, const EffectParams& p) {
  if (position >= chain.size()) return "There is no sound effect at that place in the chain.";
  if (static_cast<int>(p.index()) != chain.kind(position))
    return "The parameters do not belong to that sound effect.";
  return validate(p);
}

}  // namespace kelvora::fx
