#pragma once
// Magnitude spectra: Welch averaging of windowed, half-overlapping segments, per channel, in
// power relative to full scale (a full-scale sine centred on a bin reads 0 dBFS at its peak).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/fft.h"
#include "analysis/samples.h"

namespace kelvora::analysis {

enum class Window { Hann, BlackmanHarris, FlatTop };

inline constexpr std::size_t kMinFftSize = 1024;
inline constexpr std::size_t kMaxFftSize = 65536;
inline constexpr std::size_t kDefaultFftSize = 8192;

// A power of two from kMinFftSize to kMaxFftSize.
bool validFftSize(std::size_t n);
// "hann", "blackman-harris", "flat-top" and back.
std::optional<Window> windowFromName(const std::string& name);
std::string windowName(Window window);
// The bins on each side of a pure tone's peak that its main lobe covers.
int mainLobeBins(Window window);

// The window's n coefficients (periodic form, as used for spectra).
std::vector<float> windowCoefficients(Window window, std::size_t n);

struct Spectrum {
  double sampleRate = 44100;
  std::size_t fftSize = kDefaultFftSize;
  std::size_t segments = 0;  // segments averaged
  // power[channel][bin], bins 0..fftSize/2, linear power relative to full scale.
  std::vector<std::vector<double>> power;

  double binHz() const { return sampleRate / static_cast<double>(fftSize); }
  std::size_t bins() const { return fftSize / 2 + 1; }
};

// Power to dBFS; a floor of -200 dB stands for nothing at all.
double powerDb(double power);

class SpectrumAnalyser {
 public:
  // Welch's average over the whole of `samples`: segments of `fftSize` frames overlapping by
  // half, and one more ending with the audio when the steps leave frames over. Audio shorter than
  // one segment is one zero-padded segment under a window of its own length.
  // `between` is called after each segment.
  Spectrum welch(const Samples& samples, std::size_t fftSize, Window window,
                 const std::function<void()>& between = {});

  // One segment: the last `fftSize` frames of `samples` (zero-padded in front when fewer), for a
  // live display. Allocates only when the size or the window changes.
  const Spectrum& latest(const Samples& samples, std::size_t fftSize, Window window);

  // What `latest` last computed.
  const Spectrum& latestSpectrum() const { return live_; }

  Fft& fft() { return fft_; }

 private:
  const std::vector<float>& windowOf(Window window, std::size_t n);
  // Adds segment [first, first + n) of channel `ch` (zero past the end) to `power`.
  void accumulate(const Samples& samples, int ch, std::int64_t first, std::size_t n,
                  const std::vector<float>& w, std::vector<double>& power);

  Fft fft_;
  std::vector<float> window_;
  Window windowKind_ = Window::Hann;
  Spectrum live_;
};

}  // namespace kelvora::analysis
