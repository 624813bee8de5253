// The effects' cost on the audio thread, run by hand (make bench): the mixer's callback for one
// playing 44.1 kHz stereo buffer at a 48 kHz output, without effects and with all seven on, in
// blocks of 512 frames; CPU time per second of sound and as a share of one core. Also the
// offline render's rate through the same seven effects.

#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fx/effects.h"
#include "platform/sound/null_sound_device.h"

namespace {

using namespace kelvora;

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

}  // namespace

int main() {
  const double dry = callbackCost(false);
  const double wet = callbackCost(true);
  std::printf(
      "callback, one buffer 44.1 kHz -> 48 kHz, no effects:  %.2f ms CPU per s (%.2f %% of a "
      "core)\n",
      dry * 1000, dry * 100);
  std::printf(
      "callback, the same with all seven effects:          %.2f ms CPU per s (%.2f %% of a core)\n",
      wet * 1000, wet * 100);
  std::printf("  the seven effects alone:                            %.2f %% of a core\n",
              (wet - dry) * 100);

  std::string error;
  const auto ids = allSeven();
  auto chain = fx::EffectChain::make(ids, 44100, error);
  std::vector<float> block(2 * 4096, 0.1f);
  const double start = threadCpuSeconds();
  constexpr int kBlocks = 44100 * 20 / 4096;
  for (int b = 0; b < kBlocks; ++b) chain->process(block.data(), 4096);
  const double seconds = threadCpuSeconds() - start;
  std::printf("render through all seven at 44.1 kHz stereo:        %.0f x real time\n",
              kBlocks * 4096.0 / 44100 / seconds);
}
