// The effects' cost, run by hand (make bench). On the audio thread: the mixer's callback for one
// playing 44.1 kHz stereo buffer at a 48 kHz output, without effects and with all seven on, as
// CPU time per second of sound, per callback of 512 frames and as a share of one core. Offline:
// each effect's render rate and all seven chained, in times real time on one core (the aim for
// the chain is 300), over a tone with noise in blocks of 4096 frames as render runs them.

#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fx/effects.h"
#include "platform/sound/null_sound_device.h"

namespace {

using namespace kelvora;

constexpr int kCallbackFrames = 512;

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<std::string> allSeven() {
  std::vector<std::string> ids;
  for (const auto id : fx::kEffectIds) ids.emplace_back(id);
  return ids;
}

// CPU seconds the callback spends per second of sound.
double callbackCost(bool effects) {
  constexpr int kRate = 48000;
  platform::NullSoundDevice device(platform::NullSoundDevice::Clock::Manual, kRate);
  platform::SoundBufferDesc d;
  d.bytes = 44100 * 4 * 30;
  auto created = device.createBuffer(d);
  std::vector<std::int16_t> words(static_cast<std::size_t>(d.bytes / 2));
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<std::int16_t>(8000 * ((i / 2) % 100 < 50 ? 1 : -1));
  (void)created.buffer->write(words);
  if (effects) {
    const auto ids = allSeven();
    (void)created.buffer->setEffects(ids);
    for (std::size_t i = 0; i < ids.size(); ++i)
      (void)created.buffer->setEffectParams(i, fx::defaultParams(static_cast<int>(i)));
  }
  (void)created.buffer->play(platform::PlayMode::Looping);
  constexpr double kSeconds = 20;
  const double start = threadCpuSeconds();
  device.advance(static_cast<std::int64_t>(kSeconds * kRate));
  return (threadCpuSeconds() - start) / kSeconds;
}

// Times real time that `ids` render 60 s of 44.1 kHz stereo at, on this thread.
double renderRate(const std::vector<std::string>& ids) {
  constexpr int kRate = 44100, kBlock = 4096, kSeconds = 60;
  std::string error;
  auto chain = fx::EffectChain::make(ids, kRate, error);
  std::vector<float> sound(2 * kRate * kSeconds);
  std::uint32_t seed = 1;
  for (std::size_t f = 0; f < sound.size() / 2; ++f) {
    const double t = static_cast<double>(f) / kRate;
    for (int c = 0; c < 2; ++c) {
      seed = seed * 1664525u + 1013904223u;
      const double noise = static_cast<double>(seed >> 8) / (1 << 24) - 0.5;
      sound[2 * f + c] =
          static_cast<float>(0.3 * std::sin(2 * M_PI * (440 + 220 * c) * t) + 0.2 * noise);
    }
  }
  const double start = threadCpuSeconds();
  for (std::size_t at = 0; at < sound.size() / 2; at += kBlock)
    chain->process(sound.data() + 2 * at,
                   static_cast<std::int64_t>(std::min<std::size_t>(kBlock, sound.size() / 2 - at)));
  return kSeconds / (threadCpuSeconds() - start);
}

}  // namespace

int main() {
  const double dry = callbackCost(false);
  const double wet = callbackCost(true);
  const double perCallback = 1000.0 * kCallbackFrames / 48000;  // ms of sound per callback
  std::printf("callback, one buffer 44.1 kHz -> 48 kHz, %d frames a callback:\n", kCallbackFrames);
  std::printf(
      "  no effects:        %6.2f ms CPU per s, %6.4f ms per callback (%.2f %% of a core)\n",
      dry * 1000, dry * perCallback, dry * 100);
  std::printf(
      "  all seven effects: %6.2f ms CPU per s, %6.4f ms per callback (%.2f %% of a core)\n",
      wet * 1000, wet * perCallback, wet * 100);
  std::printf("  the seven alone:                      %6.4f ms per callback (%.2f %% of a core)\n",
              (wet - dry) * perCallback, (wet - dry) * 100);

  std::printf("\nrender, 44.1 kHz stereo tone with noise, one core   x real time\n");
  for (std::size_t e = 0; e < fx::kEffectIds.size(); ++e)
    std::printf("  %-12s %38.0f\n", std::string(fx::shortName(static_cast<int>(e))).c_str(),
                renderRate({std::string(fx::kEffectIds[e])}));
  const double chain = renderRate(allSeven());
  std::printf("  all seven    %38.0f   (aim >= 300: %s)\n", chain,
              chain >= 300 ? "met" : "not met");
  // Rows of the closing table of make bench.
  if (const char* results = std::getenv("KELVORA_BENCH_RESULTS")) {
    if (std::FILE* f = std::fopen(results, "a")) {
      std::fprintf(f, "effects: all seven chained, render\t%.0fx real time\t>= 300x\t-\t-\n",
                   chain);
      std::fprintf(f, "effects: all seven, live callback\t%.4f ms per %d frames\t-\t-\t-\n",
                   (wet - dry) * perCallback, kCallbackFrames);
      std::fclose(f);
    }
  }
}
