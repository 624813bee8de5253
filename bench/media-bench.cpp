// Media and recording timings, run by hand (make bench): how long Open takes from the command
// to a 10-minute MP3 ready to play (the graph built, prerolled and its duration read), and what
// the recorder costs in CPU per second of audio captured (the capture thread and the final copy
// into the store). The capture device is the one the program would use (KELVORA_AUDIO=null: the
// null device's clocked silence).

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/recorder.h"
#include "fileio/commands.h"
#include "platform/event_loop.h"
#include "platform/gstreamer/gst_media_layer.h"
#include "platform/portaudio/portaudio_device.h"
#include "support/scripted_prompts.h"

namespace {

using namespace kelvora;

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void openMp3(const std::string& path) {
  const int runs = 5;
  std::vector<double> ms;
  platform::GstMediaLayer media({{}, "fakesink sync=true"});
  for (int i = 0; i <= runs; ++i) {
    AppState state;
    platform::ScriptedPrompts prompts;
    platform::NoEventLoop loop;
    platform::Services services{prompts, loop};
    services.media = &media;
    state.doc.pendingPath = path;
    const auto t0 = std::chrono::steady_clock::now();
    const auto result = fileio::open(state, services);
    const auto t1 = std::chrono::steady_clock::now();
    if (result != fileio::OpenResult::NotDecoded || !media.hasGraph()) {
      std::printf("open of the MP3 failed\n");
      return;
    }
    if (i > 0) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf(
      "Open of a 10-minute MP3 to ready-to-play: median %.1f ms (min %.1f, max %.1f, %d runs)\n",
      ms[ms.size() / 2], ms.front(), ms.back(), runs);
}

void recorderCpu(double seconds) {
  const auto capture = platform::openCaptureDevice();
  platform::NoSoundDevice output;
  platform::NullMediaLayer media;
  audio::Player player(output, media);
  audio::Recorder recorder(*capture, player);
  AppState state;
  platform::ScriptedPrompts prompts;
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
  const double cpu0 = processCpuSeconds();
  if (!recorder.start(state, services)) {
    std::printf("the recorder could not start\n");
    return;
  }
  const auto frames = static_cast<std::int64_t>(seconds * 44100);
  while (recorder.capturedFrames() < frames) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    (void)recorder.tick(state, services);
  }
  recorder.stop(state, services, frames);
  const double cpu = processCpuSeconds() - cpu0;
  std::printf(
      "Recorder on %s, 44100 Hz stereo: %.3f ms CPU per second of audio (%.0f s recorded)\n",
      capture->name().c_str(), cpu * 1000 / seconds, seconds);
}

}  // namespace

int main() {
  const auto dir = std::filesystem::temp_directory_path() / "kelvora-media-bench";
  std::filesystem::create_directories(dir);
  const std::string mp3 = (dir / "ten-minutes.mp3").string();
  if (!std::filesystem::exists(mp3)) {
    const std::string make =
        "ffmpeg -v error -y -f lavfi -i 'sine=frequency=440:duration=600' "
        "-ac 2 -b:a 192k '" +
        mp3 + "' </dev/null";
    if (std::system(make.c_str()) != 0) {
      std::printf("ffmpeg could not make the MP3\n");
      return 1;
    }
  }
  openMp3(mp3);
  recorderCpu(10);
  return 0;
}
