// One scope redraw of a 10-minute 44100 Hz stereo document of noise, 16-bit and 8-bit, at spans of
// one second, one minute and the whole document. The redraw reads a fixed number of probe words
// per segment, so its time should not grow with the span.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/app_state.h"
#include "scope/render.h"

namespace {

using kelvora::AppState;

constexpr std::int32_t kRate = 44100;
constexpr int kSeconds = 600;

// As a WAV load leaves it: `lastWord` counts bytes, the audio fills the first half of the store.
void loadNoise(AppState& state, int bits) {
  kelvora::Document& doc = state.doc;
  doc.channels = 2;
  doc.bitsPerSample = bits;
  doc.sampleRate = kRate;
  doc.lengthSeconds = kSeconds;
  const std::int64_t bytes = std::int64_t{kSeconds} * kRate * 2 * bits / 8;
  doc.samples.dimension(bytes);
  doc.lastWord = doc.audioBytes = bytes;
  std::mt19937 noise(1);
  std::uniform_int_distribution<int> word(-32768, 32767);
  for (std::int64_t i = 0; i < bytes / 2; ++i) {
    doc.samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(word(noise));
  }
}

void registerRedraws(const std::string& name, AppState& state) {
  for (const std::int64_t spanMs : {1000, 60000, 600000}) {
    benchmark::RegisterBenchmark((name + "/spanMs:" + std::to_string(spanMs)).c_str(),
                                 [&state, spanMs](benchmark::State& run) {
                                   kelvora::scope::ScopeState scope;
                                   state.view.spanMs = spanMs;
                                   // Mid-document for the shorter spans, so every segment reads
                                   // real samples.
                                   state.view.viewStart =
                                       spanMs < kSeconds * 1000 ? state.doc.lastWord / 4 : 0;
                                   for (auto _ : run) {
                                     kelvora::scope::redraw(state, scope);
                                     benchmark::DoNotOptimize(scope.frame.left[249].y2);
                                     benchmark::DoNotOptimize(scope.frame.right[249].y2);
                                   }
                                 })
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  AppState sixteenBit;
  AppState eightBit;
  loadNoise(sixteenBit, 16);
  loadNoise(eightBit, 8);
  registerRedraws("Redraw16BitStereo", sixteenBit);
  registerRedraws("Redraw8BitStereo", eightBit);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
