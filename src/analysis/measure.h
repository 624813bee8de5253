#pragma once
// The figures of a region, per channel and for the whole: levels, DC, the strongest frequency,
// distortion and noise, loudness. A figure that does not apply is empty (nullopt): levels of
// silence, and THD, THD+N and SNR of a channel that is not a tone (its strongest component holds
// less than half of its power without DC).

#include <functional>
#include <optional>
#include <vector>

#include "analysis/samples.h"
#include "analysis/spectrum.h"

namespace kelvora::analysis {

struct ChannelFigures {
  std::optional<double> peakDbfs;     // 20·log10 of the largest |sample|
  std::optional<double> rmsDbfs;      // 20·log10 of the RMS (a full-scale square reads 0)
  std::optional<double> dc;           // the mean, full scale 1
  std::optional<double> frequencyHz;  // strongest frequency, interpolated between bins
  std::optional<double> thdPercent;   // harmonics 2..10 against the fundamental, amplitude ratio
  std::optional<double> thdnPercent;  // everything but DC and the fundamental, amplitude ratio
  std::optional<double> snrDb;        // fundamental against what is neither it, DC nor harmonics
};

struct Figures {
  std::vector<ChannelFigures> channels;
  std::optional<double> loudnessLufs;  // EBU R128 integrated (needs 400 ms of audio)
  std::optional<double> truePeakDbtp;  // EBU R128 true peak, the larger of the channels
};

struct MeasureOptions {
  std::size_t fftSize = kDefaultFftSize;
  Window window = Window::BlackmanHarris;  // low leakage for distortion figures
  // Called between blocks of the long passes, so that a window can be served meanwhile.
  std::function<void()> between = {};
};

// Level figures only: peak, RMS and DC of each channel, one pass.
std::vector<ChannelFigures> levels(const Samples& samples,
                                   const std::function<void()>& between = {});

// The strongest frequency of channel `ch`, refined between bins on a Hann-windowed transform of
// up to 2^18 frames from the middle of the audio; `spectrum` gives the search's starting bin.
std::optional<double> strongestFrequency(SpectrumAnalyser& analyser, const Samples& samples, int ch,
                                         const Spectrum& spectrum);

// THD, THD+N and SNR of channel `ch` from its averaged spectrum and fundamental `f0`.
void distortion(const Spectrum& spectrum, int ch, double f0, Window window,
                ChannelFigures& figures);

// Everything, with the spectrum averaged on the way (returned through `spectrum` when given).
Figures measure(SpectrumAnalyser& analyser, const Samples& samples,
                const MeasureOptions& options = {}, Spectrum* spectrum = nullptr);

}  // namespace kelvora::analysis
