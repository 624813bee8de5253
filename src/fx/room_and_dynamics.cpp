#include "fx/room_and_dynamics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "fx/block_math.h"
#include "fx/building_blocks.h"

namespace kelvora::fx {

namespace {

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
    // Frame k of a run: from[l] holds line l's read row at the run's start (its tap at
    // from[l][l]), `row` the row the frame writes.
    std::array<const float*, kLines> from;
    auto frame = [&](float* s, std::size_t k, float* row) {
      const __m128 dry = _mm_mul_ps(loadFloatPair(s), in);
      Pair wet = _mm_setzero_pd();
      Pair v[4];
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) {
        const Pair tap =
            _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(from[2 * i] + k * kLines + 2 * i),
                                         _mm_load_ss(from[2 * i + 1] + k * kLines + 2 * i + 1)));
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
      _mm_storeu_ps(row, _mm_movelh_ps(taken[0], taken[1]));
      _mm_storeu_ps(row + 4, _mm_movelh_ps(taken[2], taken[3]));
      storeFloats(s, _mm_add_ps(dry, _mm_mul_ps(mix, _mm_cvtpd_ps(_mm_mul_pd(wet, half)))));
    };
    // In runs over which no line's reads or the writes wrap round the ring, so that each walks
    // its rows in step with the frames.
    float* lines = lines_.data();
    const std::size_t rows = mask_ + 1;
    for (std::int64_t done = 0; done < n;) {
      const std::size_t at = pos_ + static_cast<std::size_t>(done);
      std::size_t run = std::min(static_cast<std::size_t>(n - done), rows - (at & mask_));
      for (int l = 0; l < kLines; ++l) {
        const std::size_t read = (at - lengths_[l]) & mask_;
        from[l] = lines + read * kLines;
        run = std::min(run, rows - read);
      }
      float* row = lines + (at & mask_) * kLines;
      for (std::size_t k = 0; k < run; ++k)
        frame(f + 2 * (done + static_cast<std::int64_t>(k)), k, row + k * kLines);
      done += static_cast<std::int64_t>(run);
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
    // The pre-delay holds frames, both channels side by side.
    float* delay = delay_.data();
    for (int i = 0; i < count; ++i) {
      const __m128 g = _mm_set1_ps(static_cast<float>(gains_[i]));
      storeFloats(delay + 2 * (write_ & mask_), loadFloatPair(s + 2 * i));
      const std::size_t read = write_ - predelay_;
      storeFloats(s + 2 * i, _mm_mul_ps(g, loadFloatPair(delay + 2 * (read & mask_))));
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

std::unique_ptr<Effect> makeReverb(std::int32_t sampleRate) {
  return std::make_unique<Reverb>(sampleRate);
}

std::unique_ptr<Effect> makeCompressor(std::int32_t sampleRate) {
  return std::make_unique<Compressor>(sampleRate);
}

}  // namespace kelvora::fx
