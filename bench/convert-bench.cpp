// Conversion and echo timings in memory, run by hand (make bench): each whole-document command
// on a 10-minute 16-bit stereo document held as a WAV load holds it (`lastWord` counting bytes,
// the second half of the store silent), undo off, with the number of yields to the event loop
// the pacing made (every few tens of milliseconds, not per frame).

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "dsp/conversion.h"
#include "dsp/echo.h"
#include "platform/scripted_prompts.h"

namespace {

using namespace kelvora;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;

void loadTenMinutes(AppState& state) {
  Document& doc = state.doc;
  doc.bitsPerSample = 16;
  doc.channels = 2;
  doc.sampleRate = 44100;
  const std::int64_t frames = std::int64_t{600} * 44100;
  doc.audioBytes = frames * 4;
  doc.lastWord = doc.audioBytes;
  doc.dataBytes = doc.audioBytes;
  doc.samples.dimension(doc.lastWord);
  std::int16_t* w = doc.samples.data();
  for (std::int64_t i = 0; i < 2 * frames; ++i)
    w[i] = static_cast<std::int16_t>(20000 * std::sin(static_cast<double>(i) * 0.0123));
  doc.lengthSeconds = 600;
}

// Counts the yields; a yield does nothing else.
class CountingLoop final : public platform::EventLoop {
 public:
  void yield() override { ++yields; }
  int yields = 0;
};

struct Row {
  const char* name;
  std::function<void(AppState&, platform::Services&)> run;
};

double bestMs(const Row& row, CountingLoop& loop, int* yields) {
  double best = 1e300;
  for (int r = 0; r < kRuns; ++r) {
    AppState state;
    loadTenMinutes(state);
    platform::ScriptedPrompts prompts;
    platform::Services services{prompts, loop};
    const auto start = Clock::now();
    row.run(state, services);
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  *yields /= kRuns;
  return best;
}

std::function<void(AppState&, platform::Services&)> conversion(Conversion option,
                                                               std::string rate = "44100") {
  return [option, rate](AppState& state, platform::Services& services) {
    state.conversion.ticked = option;
    state.conversion.convertRate = rate;
    dsp::applyConversion(state, services);
  };
}

}  // namespace

int main() {
  const Row rows[] = {
      {"swap", conversion(Conversion::Swap)},
      {"rate 44100 -> 48000", conversion(Conversion::Rate, "48000")},
      {"rate 44100 -> 22050", conversion(Conversion::Rate, "22050")},
      {"stereo to mono", conversion(Conversion::Channels)},
      {"reverse", conversion(Conversion::Reverse)},
      {"invert", conversion(Conversion::Invert)},
      {"16 to 8 bit", conversion(Conversion::Bits)},
      {"echo 50 % 100 ft",
       [](AppState& state, platform::Services& services) {
         state.echo = {50, 100, false, false};
         dsp::applyEcho(state, services);
       }},
      {"echo backwards, across",
       [](AppState& state, platform::Services& services) {
         state.echo = {50, 100, true, true};
         dsp::applyEcho(state, services);
       }},
  };
  std::printf("10 min 16-bit stereo 44100 Hz in memory, undo off; best of %d runs\n\n", kRuns);
  std::printf("%-26s %10s %8s\n", "command", "best (ms)", "yields");
  for (const Row& row : rows) {
    CountingLoop counting;
    const double ms = bestMs(row, counting, &counting.yields);
    std::printf("%-26s %10.1f %8d\n", row.name, ms, counting.yields);
  }
  return 0;
}
