/*
 * Computes per-channel power spectra of `Samples` with a windowed FFT. `welch` averages
 * half-overlapping segments through `accumulate`, which reads one channel, windows it, zero-pads
 * it, transforms it and adds |X|² to a running sum. `scale` then normalises the sums, so a
 * full-scale sine centred on a bin reads 1 (0 dB). `latest` transforms only the last `fftSize`
 * frames into `live_` for display. `windowOf` caches coefficients by kind and size, and both paths
 * share the one `fft_` buffer: each transform's output is consumed before the next input is
 * written.
 */
#include "analysis/spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvora::analysis {

bool validFftSize(std::size_t n) {
  // n & (n - 1) is zero only for powers of two (and for zero, which the minimum already excludes).
  return n >= kMinFftSize && n <= kMaxFftSize && (n & (n - 1)) == 0;
}

std::optional<Window> windowFromName(const std::string& name) {
  if (name == "hann") return Window::Hann;
  if (name == "blackman-harris") return Window::BlackmanHarris;
  if (name == "flat-top") return Window::FlatTop;
  return std::nullopt;
}

std::string windowName(Window window) {
  switch (window) {
    case Window::Hann:
      return "hann";
    case Window::BlackmanHarris:
      return "blackman-harris";
    case Window::FlatTop:
      return "flat-top";
  }
  return "hann";
}

int mainLobeBins(Window window) {
  switch (window) {
    case Window::Hann:
      return 2;
    case Window::BlackmanHarris:
      return 4;
    case Window::FlatTop:
      return 5;
  }
  return 2;
}

std::vector<float> windowCoefficients(Window window, std::size_t n) {
  // Cosine sums: the 4-term Blackman-Harris and the 5-term flat-top (ISO 18431-2 / HFT-style).
  static constexpr double kHann[] = {0.5, 0.5};
  static constexpr double kBlackmanHarris[] = {0.35875, 0.48829, 0.14128, 0.01168};
  static constexpr double kFlatTop[] = {0.21557895, 0.41663158, 0.277263158, 0.083578947,
                                        0.006947368};
  const double* a = kHann;
  int terms = 2;
  if (window == Window::BlackmanHarris) {
    a = kBlackmanHarris;
    terms = 4;
  } else if (window == Window::FlatTop) {
    a = kFlatTop;
    terms = 5;
  }
  std::vector<float> w(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Dividing by n rather than n - 1 gives the periodic form.
    const double x = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    double v = 0;
    // The signs alternate: a0 - a1·cos x + a2·cos 2x - …. For Hann this is 0.5 - 0.5·cos x, which
    // is 0 at i = 0 and 1 at i = n/2.
    for (int k = 0; k < terms; ++k) v += ((k % 2) != 0 ? -a[k] : a[k]) * std::cos(k * x);
    w[i] = static_cast<float>(v);
  }
  return w;
}

double powerDb(double power) {
  // Zero, negatives and anything at or below 1e-20 all map to the -200 floor.
  return power > 1e-20 ? 10 * std::log10(power) : -200.0;
}

const std::vector<float>& SpectrumAnalyser::windowOf(Window window, std::size_t n) {
  // Coefficients are rebuilt only when the size or the kind changes. The returned reference is
  // replaced by the next call that uses other settings.
  if (window_.size() != n || windowKind_ != window) {
    window_ = windowCoefficients(window, n);
    windowKind_ = window;
  }
  return window_;
}

void SpectrumAnalyser::accumulate(const Samples& samples, int ch, std::int64_t first, std::size_t n,
                                  const std::vector<float>& w, std::vector<double>& power) {
  // `used` is the window length, which can be shorter than `n` for short audio. Inputs past it are
  // zeroed so the transform sees a zero-padded segment.
  const std::size_t used = w.size();
  float* in = fft_.input(n);
  samples.read(ch, first, used, in);
  for (std::size_t i = 0; i < used; ++i) in[i] *= w[i];
  std::fill(in + used, in + n, 0.0f);
  const std::complex<float>* out = fft_.forward(n);
  const std::size_t bins = n / 2 + 1;
  // This adds to the running sum rather than replacing it; `scale` divides by the segment count
  // afterwards.
  for (std::size_t k = 0; k < bins; ++k) power[k] += std::norm(out[k]);
}

namespace {

// From the sums of |X|² to power relative to full scale: amplitude 2|X|/Σw for the bins that have
// a mirror image, |X|/Σw for DC and Nyquist.
void scale(Spectrum& s, const std::vector<float>& w, std::size_t segments) {
  double sum = 0;
  for (float v : w) sum += v;
  // base = 1/(Σw²·segments). Hann at n = 8192 has Σw = 4096, and a full-scale sine on a bin gives
  // |X| = 2048, so 4·2048²/4096² = 1, which is 0 dB. With no segments or a zero window sum, every
  // bin becomes 0 instead of dividing by zero.
  const double base = segments > 0 && sum > 0 ? 1.0 / (sum * sum * segments) : 0.0;
  for (auto& p : s.power)
    for (std::size_t k = 0; k < p.size(); ++k)
      p[k] *= (k == 0 || k + 1 == p.size()) ? base : 4 * base;
}

}  // namespace

Spectrum SpectrumAnalyser::welch(const Samples& samples, std::size_t fftSize, Window window,
                                 const std::function<void()>& between) {
  Spectrum s;
  s.sampleRate = samples.sampleRate;
  s.fftSize = fftSize;
  s.power.assign(static_cast<std::size_t>(samples.channels),
                 std::vector<double>(fftSize / 2 + 1, 0.0));
  // Empty audio returns all-zero power with `segments` left at 0.
  if (samples.frames <= 0) return s;
  const auto n = static_cast<std::int64_t>(fftSize);
  // Short audio gets a window of its own length, padded with zeros: for example, 3000 frames at
  // size 8192 means a 3000-point window followed by 5192 zeros.
  if (samples.frames < n) {
    const std::vector<float> w =
        windowCoefficients(window, static_cast<std::size_t>(samples.frames));
    for (int ch = 0; ch < samples.channels; ++ch)
      accumulate(samples, ch, 0, fftSize, w, s.power[static_cast<std::size_t>(ch)]);
    s.segments = 1;
    scale(s, w, 1);
    return s;
  }
  const std::vector<float>& w = windowOf(window, fftSize);
  const std::int64_t hop = n / 2;
  // Counts the segments that fit at a hop of n/2. For 20000 frames at n = 8192: (20000 -
  // 8192)/4096 + 1 = 3, covering up to frame 16384. Since 16384 < 20000, a fourth segment starts
  // at frame 11808.
  const std::int64_t whole = (samples.frames - n) / hop + 1;
  // The frames after the last whole step get a segment of their own, ending with the audio.
  const bool tail = (whole - 1) * hop + n < samples.frames;
  for (int ch = 0; ch < samples.channels; ++ch) {
    auto& power = s.power[static_cast<std::size_t>(ch)];
    for (std::int64_t k = 0; k < whole; ++k) {
      accumulate(samples, ch, k * hop, fftSize, w, power);
      // `between` runs after each whole segment but not after the tail segment.
      if (between) between();
    }
    if (tail) accumulate(samples, ch, samples.frames - n, fftSize, w, power);
  }
  // Every channel gets the same number of segments, so one count scales them all.
  s.segments = static_cast<std::size_t>(whole + (tail ? 1 : 0));
  scale(s, w, s.segments);
  return s;
}

const Spectrum& SpectrumAnalyser::latest(const Samples& samples, std::size_t fftSize,
                                         Window window) {
  live_.sampleRate = samples.sampleRate;
  live_.fftSize = fftSize;
  live_.segments = 1;
  live_.power.resize(static_cast<std::size_t>(samples.channels));
  for (auto& p : live_.power) p.assign(fftSize / 2 + 1, 0.0);
  const std::vector<float>& w = windowOf(window, fftSize);
  const std::int64_t first = samples.frames - static_cast<std::int64_t>(fftSize);
  for (int ch = 0; ch < samples.channels; ++ch) {
    // Frames before the block read as silence.
    const std::size_t bins = fftSize / 2 + 1;
    float* in = fft_.input(fftSize);
    // `first` is negative when there are fewer frames than `fftSize`. With 5000 frames at 8192,
    // the first 3192 inputs are zeroed and frames 0 to 4999 fill the rest.
    const std::size_t silent = first < 0 ? std::min(fftSize, static_cast<std::size_t>(-first)) : 0;
    std::fill(in, in + silent, 0.0f);
    samples.read(ch, first + static_cast<std::int64_t>(silent), fftSize - silent, in + silent);
    for (std::size_t i = 0; i < fftSize; ++i) in[i] *= w[i];
    const std::complex<float>* out = fft_.forward(fftSize);
    auto& p = live_.power[static_cast<std::size_t>(ch)];
    // Assigned rather than summed, since each call stands alone as one segment.
    for (std::size_t k = 0; k < bins; ++k) p[k] = std::norm(out[k]);
  }
  scale(live_, w, 1);
  return live_;
}

}  // namespace kelvora::analysis
