/*
 * Computes per-channel level figures, the strongest frequency, harmonic distortion and noise, and
 * overall loudness. measure runs these in order. It first makes one block pass for peak, RMS and
 * DC. It then takes one Welch spectrum from the analyser, which each channel uses for a coarse
 * peak. That peak is refined by a long double-precision FFT and then a golden-section search of
 * the exact DTFT magnitude. Distortion is read from the same Welch spectrum at the refined
 * frequency, and the loudness pass comes last.
 */
#include "analysis/measure.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "analysis/loudness.h"

namespace kelvora::analysis {

namespace {

constexpr double kNothing = 1e-20;  // power below this is none at all

// Frames the frequency estimate transforms at most: six seconds at 44.1 kHz.
constexpr std::int64_t kEstimateFrames = std::int64_t{1} << 18;

// The negated test also catches NaN. For example, 0.5 gives about -6.02.
std::optional<double> db20(double amplitude) {
  if (!(amplitude > 0)) return std::nullopt;
  return 20 * std::log10(amplitude);
}

// 0 and 1 both give 1; 1000 gives 1024.
std::size_t nextPowerOfTwo(std::size_t n) {
  std::size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

// |Σ x[n]·e^(-iωn)| at `hz`.
double dtftMagnitude(const std::vector<double>& x, double hz, double rate) {
  // Each term multiplies the phasor by a fixed step instead of calling polar. Rounding makes it
  // drift, so every 4096 samples it is reset to the exact value for term n+1.
  const double omega = 2 * std::numbers::pi * hz / rate;
  const std::complex<double> step = std::polar(1.0, -omega);
  std::complex<double> z = 1;
  std::complex<double> sum = 0;
  for (std::size_t n = 0; n < x.size(); ++n) {
    sum += x[n] * z;
    z *= step;
    // Put the phasor back on the unit circle now and then.
    if ((n & 4095) == 4095) z = std::polar(1.0, -omega * static_cast<double>(n + 1));
  }
  return std::abs(sum);
}

// The bin of the largest power above the DC lobe; 0 when there is none.
std::size_t peakBin(const std::vector<double>& p, std::size_t from) {
  // Bin 0 doubles as "none": nothing at or below 1e-20 counts, and the loop never reaches the last
  // (Nyquist) bin.
  std::size_t best = 0;
  double bestPower = kNothing;
  for (std::size_t k = from; k + 1 < p.size(); ++k)
    if (p[k] > bestPower) {
      bestPower = p[k];
      best = k;
    }
  return best;
}

}  // namespace

std::vector<ChannelFigures> levels(const Samples& samples, const std::function<void()>& between) {
  // A negative channel count gives an empty result.
  std::vector<ChannelFigures> out(static_cast<std::size_t>(std::max(samples.channels, 0)));
  constexpr std::size_t kBlock = 16384;
  std::vector<float> block(kBlock);
  for (int ch = 0; ch < samples.channels; ++ch) {
    double peak = 0, sum = 0, squares = 0;
    for (std::int64_t first = 0; first < samples.frames; first += kBlock) {
      const auto n =
          static_cast<std::size_t>(std::min<std::int64_t>(kBlock, samples.frames - first));
      samples.read(ch, first, n, block.data());
      float blockPeak = 0;
      double blockSum = 0, blockSquares = 0;
      for (std::size_t i = 0; i < n; ++i) {
        const float v = block[i];
        blockPeak = std::max(blockPeak, std::abs(v));
        blockSum += v;
        blockSquares += static_cast<double>(v) * v;
      }
      // Called after each block of each channel, so channels times ceil(frames / 16384) times in
      // all.
      if (between) between();
      peak = std::max<double>(peak, blockPeak);
      sum += blockSum;
      squares += blockSquares;
    }
    ChannelFigures& f = out[static_cast<std::size_t>(ch)];
    // With no frames, the channel's figures are left as constructed.
    if (samples.frames <= 0) continue;
    const auto frames = static_cast<double>(samples.frames);
    f.peakDbfs = db20(peak);
    // A full-scale sine has an RMS of 0.707, about -3.01 dBFS.
    f.rmsDbfs = db20(std::sqrt(squares / frames));
    f.dc = sum / frames;
  }
  return out;
}

std::optional<double> strongestFrequency(SpectrumAnalyser& analyser, const Samples& samples, int ch,
                                         const Spectrum& spectrum) {
  const auto& p = spectrum.power[static_cast<std::size_t>(ch)];
  // The search starts at bin 3, which skips the DC lobe. With no peak, or with fewer than 16
  // frames, there is no estimate.
  const std::size_t coarse = peakBin(p, 3);
  if (coarse == 0 || samples.frames < 16) return std::nullopt;
  const double rate = samples.sampleRate;

  // The middle of the audio, DC removed, under a Hann window of its own length.
  const std::int64_t m = std::min(samples.frames, kEstimateFrames);
  // The middle m frames are used. For example, 1,000,000 frames gives m = 262144 and first =
  // 368928.
  const std::int64_t first = (samples.frames - m) / 2;
  std::vector<float> raw(static_cast<std::size_t>(m));
  samples.read(ch, first, raw.size(), raw.data());
  double mean = 0;
  for (float v : raw) mean += v;
  mean /= static_cast<double>(m);
  std::vector<double> x(raw.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = (raw[i] - mean) * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                   static_cast<double>(m)));

  // A transform at least as long fixes the main lobe to within one of its bins...
  const std::size_t n = std::max<std::size_t>(nextPowerOfTwo(x.size()), 1024);
  double* in = analyser.fft().inputDouble(n);
  std::copy(x.begin(), x.end(), in);
  std::fill(in + x.size(), in + n, 0.0);
  const std::complex<double>* out = analyser.fft().forwardDouble(n);
  // fine is this transform's bin width, about 0.168 Hz for 44100 Hz and n = 262144. lo and hi
  // cover the coarse peak, plus one flat-top main lobe and a bin, converted to fine bins and
  // clamped to 1..n/2-1.
  const double fine = rate / static_cast<double>(n);
  const double around = spectrum.binHz() * (mainLobeBins(Window::FlatTop) + 1);
  const auto lo = static_cast<std::size_t>(
      std::max(1.0, std::floor((static_cast<double>(coarse) * spectrum.binHz() - around) / fine)));
  const auto hi = std::min<std::size_t>(
      n / 2 - 1, static_cast<std::size_t>(
                     std::ceil((static_cast<double>(coarse) * spectrum.binHz() + around) / fine)));
  std::size_t best = lo;
  for (std::size_t k = lo; k <= hi; ++k)
    if (std::norm(out[k]) > std::norm(out[best])) best = k;

  // ...and a golden-section search of the transform's magnitude within it finds the peak.
  double a = (static_cast<double>(best) - 1) * fine;
  double b = (static_cast<double>(best) + 1) * fine;
  const double g = (std::sqrt(5.0) - 1) / 2;
  double c = b - g * (b - a), d = a + g * (b - a);
  double fc = dtftMagnitude(x, c, rate), fd = dtftMagnitude(x, d, rate);
  while (b - a > 1e-5) {
    // When fc is the larger, the peak lies in [a, d], so the old c becomes the new d.
    if (fc > fd) {
      b = d;
      d = c;
      fd = fc;
      c = b - g * (b - a);
      fc = dtftMagnitude(x, c, rate);
    } else {
      a = c;
      c = d;
      fc = fd;
      d = a + g * (b - a);
      fd = dtftMagnitude(x, d, rate);
    }
  }
  return (a + b) / 2;
}

void distortion(const Spectrum& spectrum, int ch, double f0, Window window,
                ChannelFigures& figures) {
  const auto& p = spectrum.power[static_cast<std::size_t>(ch)];
  const auto lobe = static_cast<std::size_t>(mainLobeBins(window));
  // A spectrum too short to hold anything past the DC lobe leaves the figures untouched.
  if (p.size() <= lobe + 2) return;
  const std::size_t top = p.size() - 1;  // the Nyquist bin stays out
  std::vector<bool> taken(p.size(), false);
  // Marking the DC lobe as taken keeps it out of every band. The total also leaves out the DC lobe
  // and the Nyquist bin.
  for (std::size_t k = 0; k <= lobe; ++k) taken[k] = true;
  double total = 0;
  for (std::size_t k = lobe + 1; k < top; ++k) total += p[k];
  // The power of the lobe around `hz`, bins not counted before.
  auto band = [&](double hz) {
    // The bins within `lobe` of the rounded centre are summed. For example, 1000 Hz at a 10 Hz bin
    // width gives centre 100. Marked bins mean overlapping harmonic lobes are counted once.
    const auto centre = static_cast<std::int64_t>(std::nearbyint(hz / spectrum.binHz()));
    double sum = 0;
    for (std::int64_t k = centre - static_cast<std::int64_t>(lobe);
         k <= centre + static_cast<std::int64_t>(lobe); ++k) {
      if (k < 0 || k >= static_cast<std::int64_t>(top) || taken[static_cast<std::size_t>(k)])
        continue;
      taken[static_cast<std::size_t>(k)] = true;
      sum += p[static_cast<std::size_t>(k)];
    }
    return sum;
  };
  const double fundamental = band(f0);
  // When the fundamental does not hold at least half the power, the signal is not treated as a
  // tone and no distortion figures are set.
  if (fundamental < kNothing || fundamental < 0.5 * total) return;
  const double nyquist = spectrum.sampleRate / 2;
  double harmonics = 0;
  // Harmonics 2 to 10 are summed while their lobe stays below Nyquist. For example, 5000 Hz at
  // 44100 Hz stops after the 4th harmonic.
  for (int h = 2; h <= 10 && h * f0 < nyquist - static_cast<double>(lobe) * spectrum.binHz(); ++h)
    harmonics += band(h * f0);
  const double rest = std::max(0.0, total - fundamental);
  const double noise = std::max(0.0, rest - harmonics);
  // The ratios are of powers, so the square root gives amplitude percentages: harmonic power of
  // 1e-4 times the fundamental is 1 %.
  figures.thdPercent = 100 * std::sqrt(harmonics / fundamental);
  figures.thdnPercent = 100 * std::sqrt(rest / fundamental);
  // SNR is set only when some power remains beyond the harmonics.
  if (noise > kNothing) figures.snrDb = 10 * std::log10(fundamental / noise);
}

Figures measure(SpectrumAnalyser& analyser, const Samples& samples, const MeasureOptions& options,
                Spectrum* spectrumOut) {
  Figures figures;
  figures.channels = levels(samples, options.between);
  // One spectrum, with the caller's window and size, serves the frequency estimate and distortion
  // for every channel.
  Spectrum spectrum = analyser.welch(samples, options.fftSize, options.window, options.between);
  for (int ch = 0; ch < samples.channels; ++ch) {
    ChannelFigures& f = figures.channels[static_cast<std::size_t>(ch)];
    f.frequencyHz = strongestFrequency(analyser, samples, ch, spectrum);
    // Distortion is measured only where a frequency was found. It gets the same window, because
    // lobe widths depend on it.
    if (f.frequencyHz) distortion(spectrum, ch, *f.frequencyHz, options.window, f);
  }
  // A std::bad_alloc from the meter propagates, and the figures gathered so far are lost.
  const Loudness l = loudness(samples, options.between);
  figures.loudnessLufs = l.integratedLufs;
  figures.truePeakDbtp = l.truePeakDbtp;
  // The spectrum is moved out only after the per-channel work above has used it.
  if (spectrumOut != nullptr) *spectrumOut = std::move(spectrum);
  return figures;
}

}  // namespace kelvora::analysis
