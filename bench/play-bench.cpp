// Playback timings, run by hand (make bench): how long Play takes until the first frame of a
// 10-minute and of a 3-hour document leaves the device, and how much memory play holds beyond
// the sample store; what the audio thread's mixing costs per second of sound. The null device
// with a manual clock stands in for the sound card, so the numbers are the program's own; a
// real device adds its output latency to the first one.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "audio/player.h"
#include "platform/sound/buffer_mixer.h"
#include "platform/sound/null_sound_device.h"
#include "support/scripted_prompts.h"

namespace {

using namespace kelvora;

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void loadTone(AppState& state, int bits, int channels, int rate, double seconds) {
  Document& doc = state.doc;
  doc.bitsPerSample = bits;
  doc.channels = channels;
  doc.sampleRate = rate;
  const auto frames = static_cast<std::int64_t>(seconds * rate);
  doc.audioBytes = frames * channels * bits / 8;
  doc.lastWord = doc.audioBytes;
  doc.dataBytes = doc.audioBytes;
  doc.samples.dimension(doc.lastWord);
  // A load leaves the audio resident and the rest of the store (twice the words) untouched.
  std::vector<std::uint8_t> period(4410 * 4);
  for (std::size_t i = 0; i < period.size(); ++i)
    period[i] = static_cast<std::uint8_t>(128 + 100 * std::sin(static_cast<double>(i) * 0.01));
  auto* bytes = reinterpret_cast<std::uint8_t*>(doc.samples.data());
  for (std::int64_t at = 0; at < doc.audioBytes; at += static_cast<std::int64_t>(period.size()))
    std::memcpy(bytes + at, period.data(),
                static_cast<std::size_t>(std::min<std::int64_t>(
                    static_cast<std::int64_t>(period.size()), doc.audioBytes - at)));
  doc.lengthSeconds = std::floor(static_cast<float>(seconds));
  doc.fileKind = "wav";
  resetView(state);
}

// A "Vm..." figure of /proc/self/status in bytes.
std::int64_t procStatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::strlen(key))) * 1024;
  return -1;
}

// Starts the peak resident size afresh from the current one (Linux 4.0 on).
bool resetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// From the Play command to the end of the first output block that carries the sound, and the
// memory play holds beyond the store: the peak resident size while Play starts and the first
// seconds play, less the resident size before Play.
void playToFirstSample(double minutes, int outputRate) {
  AppState state;
  loadTone(state, 16, 2, 44100, minutes * 60);
  state.view.spanMs = 10000;
  platform::NullSoundDevice device(platform::NullSoundDevice::Clock::Manual, outputRate);
  platform::NullMediaLayer media;
  audio::Player player(device, media);
  platform::ScriptedPrompts prompts;
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
  std::vector<float> out;
  out.reserve(2 * 512);
  const std::int64_t before = procStatusBytes("VmRSS:");
  const bool peakReset = resetPeakResident();
  const auto start = std::chrono::steady_clock::now();
  player.play(state, services);
  std::int64_t blocks = 0;
  do {
    out.clear();
    device.advance(512, &out);
    ++blocks;
  } while (std::all_of(out.begin(), out.end(), [](float v) { return v == 0; }) && blocks < 100);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Five seconds of play, with the timer's ticks, and the second buffer's first second.
  for (int tick = 0; tick < 25; ++tick) {
    device.advanceMs(200);
    if (state.playback.timerOn) (void)player.tick(state, services);
  }
  if (player.playBuffer2()) {
    (void)player.playBuffer()->setPosition(audio::kBufferBytes - 88200);
    device.advanceMs(1000);
    (void)player.tick(state, services);
  }
  const std::int64_t peak = procStatusBytes("VmHWM:");
  std::printf(
      "play-to-first-sample  %5.0f-min 16-bit stereo 44100 Hz (%s) -> %d Hz: %.2f ms (%lld "
      "block%s); store %.0f MB, play holds %s%.1f MB more at its peak\n",
      minutes, player.playBuffer2() ? "two buffers" : "one buffer", outputRate, ms,
      static_cast<long long>(blocks), blocks == 1 ? "" : "s",
      static_cast<double>(state.doc.audioBytes) / 1e6, peakReset ? "" : "(peak not reset) ",
      static_cast<double>(peak - before) / 1e6);
  player.stop(state, services);
}

// Mixing cost of one playing buffer per second of output.
void callbackCost(int bits, int channels, int rate, int outputRate) {
  constexpr double kSeconds = 30;
  auto mixer = std::make_shared<platform::BufferMixer>(outputRate);
  platform::SoundBufferDesc desc;
  desc.format.channels = channels;
  desc.format.sampleRate = rate;
  desc.format.bitsPerSample = bits;
  desc.format.blockAlign = channels * bits / 8;
  desc.format.bytesPerSecond = desc.format.blockAlign * rate;
  desc.bytes = static_cast<std::int64_t>(kSeconds * rate) * desc.format.blockAlign;
  auto created = mixer->createBuffer(desc);
  std::vector<std::int16_t> words(static_cast<std::size_t>(desc.bytes / 2 + 1));
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<std::int16_t>(8000 * std::sin(i * 0.01));
  (void)created.buffer->write(words);
  (void)created.buffer->play(platform::PlayMode::Looping);
  std::vector<float> out(2 * 512);
  const std::int64_t blocks = static_cast<std::int64_t>(kSeconds * outputRate / 512);
  const double cpu0 = threadCpuSeconds();
  for (std::int64_t b = 0; b < blocks; ++b) mixer->render(out.data(), 512, 0);
  const double perSecond =
      (threadCpuSeconds() - cpu0) / (static_cast<double>(blocks) * 512 / outputRate);
  std::printf(
      "callback cost  %2d-bit %s %6d Hz -> %d Hz: %.2f ms CPU per second of audio (%.2f %% of a "
      "core)\n",
      bits, channels == 2 ? "stereo" : "mono  ", rate, outputRate, perSecond * 1000,
      perSecond * 100);
}

}  // namespace

int main() {
  playToFirstSample(10, 44100);
  playToFirstSample(10, 48000);
  playToFirstSample(180, 48000);
  callbackCost(16, 2, 44100, 44100);
  callbackCost(16, 2, 44100, 48000);
  callbackCost(8, 1, 22025, 48000);
  callbackCost(16, 2, 96000, 48000);
  return 0;
}
