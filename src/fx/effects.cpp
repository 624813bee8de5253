#include "fx/effects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/approx_math.h"
#include "fx/block_math.h"
#include "fx/building_blocks.h"
#include "fx/room_and_dynamics.h"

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
        pos[k] = (w + k) - delayFor(Lfo::triangle(phases_[k] + offset));
      return;
    }
    if (sinePositions(phases_.data(), count, offset, w, minDelay_, swing_, bound_, pos) == 0)
      return;
    for (int k = 0; k < count; ++k) {
      if (!std::isnan(pos[k])) continue;
      pos[k] = (w + k) - delayFor(oscillatorSine(phases_[k] + offset));
    }
  }

  // The delay lines over `count` frames at the positions found, both channels side by side:
  // the lines are interleaved (slot j holds the left line's j at 2j, the right's at 2j + 1), and
  // each position is taken less a whole base below every read, which is exact and leaves the
  // whole part small enough for 32-bit lanes.
  void runLines(float* f, int count) {
    float* line = line_.data();
    const std::size_t mask = mask_;
    // At or below every read, as no delay reaches past the line.
    const std::size_t base = write_ - (mask + 1);
    const Pair baseAt = pairOf(static_cast<double>(base));
    const __m128 feedback = _mm_set1_ps(feedback_), mix = _mm_set1_ps(mix_),
                 dryShare = _mm_set1_ps(1 - mix_);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)),
                 tiny = _mm_set1_ps(1e-25f);
    for (int i = 0; i < count; ++i) {
      const Pair at =
          _mm_sub_pd(_mm_loadh_pd(_mm_load_sd(&positions_[0][i]), &positions_[1][i]), baseAt);
      // Truncation is floor: the positions are above the base.
      const __m128i whole = _mm_cvttpd_epi32(at);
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
        for (int k = 0; k < count; ++k) levels_[k] = (Lfo::triangle(phases_[k]) + 1) / 2;
      } else if (sineLevels(phases_.data(), count, levels_.data()) > 0) {
        for (int k = 0; k < count; ++k)
          if (std::isnan(levels_[k])) levels_[k] = (oscillatorSine(phases_[k]) + 1) / 2;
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

  double rate_;
  Lfo lfo_;
  std::array<double, kBlock> phases_{}, levels_{};  // a block's LFO phases and gains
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
      return makeReverb(sampleRate);
    case 5:
      return makeCompressor(sampleRate);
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
