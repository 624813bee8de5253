// The spectrum analyser's costs: the Welch spectrum (8192 points) and all the measurements of a
// whole 10-minute 44100 Hz stereo document, and one live update (the spectrum of the latest 8192
// frames heard). Aims: the whole document in under 250 ms, a live update in under 2 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/measure.h"
#include "analysis/samples.h"
#include "analysis/spectrum.h"
#include "core/document.h"

namespace {

constexpr std::int32_t kRate = 44100;
constexpr int kSeconds = 600;

// A 1 kHz tone in noise, as a WAV load leaves it.
void loadTone(kelvora::Document& doc) {
  doc.channels = 2;
  doc.bitsPerSample = 16;
  doc.sampleRate = kRate;
  doc.lengthSeconds = kSeconds;
  const std::int64_t bytes = std::int64_t{kSeconds} * kRate * 4;
  doc.samples.dimension(bytes);
  doc.lastWord = doc.audioBytes = bytes;
  std::mt19937 noise(1);
  std::uniform_int_distribution<int> hiss(-300, 300);
  for (std::int64_t i = 0; i < bytes / 2; ++i) {
    const double t = static_cast<double>(i / 2) / kRate;
    doc.samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
        std::lround(12000 * std::sin(2 * std::numbers::pi * 1000 * t)) + hiss(noise));
  }
}

kelvora::Document& document() {
  static kelvora::Document doc = [] {
    kelvora::Document d;
    loadTone(d);
    return d;
  }();
  return doc;
}

void welchWholeDocument(benchmark::State& run) {
  const auto samples = kelvora::analysis::documentSamples(document());
  kelvora::analysis::SpectrumAnalyser analyser;
  analyser.welch(samples, 8192, kelvora::analysis::Window::Hann);  // the plan, made once
  for (auto _ : run) {
    auto s = analyser.welch(samples, 8192, kelvora::analysis::Window::Hann);
    benchmark::DoNotOptimize(s.power[1][186]);
  }
}

void measureWholeDocument(benchmark::State& run) {
  const auto samples = kelvora::analysis::documentSamples(document());
  kelvora::analysis::SpectrumAnalyser analyser;
  analyser.welch(samples, 8192, kelvora::analysis::Window::BlackmanHarris);
  for (auto _ : run) {
    auto f = kelvora::analysis::measure(analyser, samples);
    benchmark::DoNotOptimize(f.loudnessLufs);
  }
}

void liveUpdate(benchmark::State& run) {
  // The latest frames heard, interleaved floats as the output passes them on.
  std::vector<float> block(2 * 8192);
  for (std::size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<float>(
        0.4 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i / 2) / kRate));
  kelvora::analysis::SpectrumAnalyser analyser;
  const auto samples = kelvora::analysis::floatFrames(block.data(), 2, 8192, kRate);
  analyser.latest(samples, 8192, kelvora::analysis::Window::Hann);
  for (auto _ : run) {
    const auto& s = analyser.latest(samples, 8192, kelvora::analysis::Window::Hann);
    benchmark::DoNotOptimize(s.power[0][186]);
  }
}

}  // namespace

BENCHMARK(welchWholeDocument)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(measureWholeDocument)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(liveUpdate)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
