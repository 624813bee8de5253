// Whole-document processing in memory, run by hand (make bench): each conversion, the echo,
// amplify (levels and equalize), stretch (faster and slower), encrypt and decrypt on a 10-minute
// 16-bit stereo document held as a WAV load holds it, undo off. Prints the best of 5 in wall and
// CPU time and the longest stretch of work between two yields to the event loop (the median
// run's), which says how responsive the window stays.

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/app_state.h"
#include "dsp/amplitude.h"
#include "dsp/cipher.h"
#include "dsp/conversion.h"
#include "dsp/echo.h"
#include "dsp/stretch.h"
#include "platform/random.h"
#include "support/scripted_prompts.h"

namespace {

using namespace kelvora;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;

double msBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Notes the longest time between two yields, as the window would wait for its next paint: on the
// clock, and in the process's CPU time (the work itself, whatever else the machine runs).
class GapLoop final : public platform::EventLoop {
 public:
  void yield() override {
    const auto now = Clock::now();
    const double cpu = cpuMs();
    longest = std::max(longest, msBetween(last, now));
    longestCpu = std::max(longestCpu, cpu - lastCpu);
    last = now;
    lastCpu = cpu;
  }
  void start() {
    last = Clock::now();
    lastCpu = cpuMs();
    longest = longestCpu = 0;
  }
  Clock::time_point last = Clock::now();
  double lastCpu = 0;
  double longest = 0;
  double longestCpu = 0;
};

void loadTenMinutes(Document& doc) {
  doc = Document();
  const std::int64_t frames = std::int64_t{600} * 44100;
  doc.audioBytes = frames * 4;
  doc.lastWord = doc.audioBytes;  // a WAV load counts bytes; the second half is silent
  doc.dataBytes = doc.audioBytes;
  doc.lengthSeconds = 600;
  doc.samples.dimension(doc.lastWord);
  std::int16_t* w = doc.samples.data();
  for (std::int64_t i = 0; i < 2 * frames; ++i)
    w[i] = static_cast<std::int16_t>(20000 * std::sin(static_cast<double>(i) * 0.0123));
}

struct Row {
  const char* name;
  std::function<void(AppState&, platform::Services&, platform::ScriptedPrompts&)> run;
};

Row conversion(const char* name, Conversion option, std::string rate = "44100") {
  return {name, [option, rate = std::move(rate)](AppState& s, platform::Services& sv, auto&) {
            s.conversion.ticked = option;
            s.conversion.convertRate = rate;
            dsp::applyConversion(s, sv);
          }};
}

Row echo(const char* name, EchoSettings settings) {
  return {name, [settings](AppState& s, platform::Services& sv, auto&) {
            s.echo = settings;
            dsp::applyEcho(s, sv);
          }};
}

}  // namespace

int main() {
  AppState state;
  platform::ScriptedPrompts prompts;
  GapLoop loop;
  platform::Services services{prompts, loop};
  platform::Random random;
  loadTenMinutes(state.doc);
  const Document original = state.doc;

  const Row rows[] = {
      conversion("swap", Conversion::Swap),
      conversion("rate 44100 -> 48000", Conversion::Rate, "48000"),
      conversion("rate 44100 -> 22050", Conversion::Rate, "22050"),
      conversion("stereo to mono", Conversion::Channels),
      conversion("reverse", Conversion::Reverse),
      conversion("invert", Conversion::Invert),
      conversion("16 to 8 bit", Conversion::Bits),
      echo("echo 50 % 100 ft", {50, 100, false, false}),
      echo("echo backwards, across", {50, 100, true, true}),
      {"amplify 100/25",
       [](AppState& s, platform::Services& sv, auto&) {
         dsp::applyAmplitude(s, sv, {100, 25, false});
       }},
      {"amplify equalize",
       [](AppState& s, platform::Services& sv, auto&) {
         dsp::applyAmplitude(s, sv, {50, 50, true});
       }},
      {"stretch 51 (step 2)",
       [](AppState& s, platform::Services& sv, auto&) { dsp::stretchBy(s, sv, 51); }},
      {"stretch -20 (step 0.61)",
       [](AppState& s, platform::Services& sv, auto&) { dsp::stretchBy(s, sv, -20); }},
      {"encrypt",
       [&random](AppState& s, platform::Services& sv, platform::ScriptedPrompts& p) {
         p.enter("8675309");
         dsp::encrypt(s, sv, random);
       }},
      {"decrypt",
       [&random](AppState& s, platform::Services& sv, platform::ScriptedPrompts& p) {
         p.enter("8675309");
         dsp::decrypt(s, sv, random);
       }},
  };

  std::printf("10 min 16-bit stereo 44100 Hz in memory, undo off; best of %d\n\n", kRuns);
  std::printf("%-26s %10s %10s %16s %15s\n", "command", "wall (ms)", "cpu (ms)", "longest gap (ms)",
              "cpu in it (ms)");
  double worstGap = 0, worstCpuGap = 0;
  std::string worstRow, worstCpuRow;
  for (const Row& row : rows) {
    double wall = 1e18, cpu = 1e18;
    std::vector<double> gaps, cpuGaps;
    for (int k = 0; k < kRuns; ++k) {
      state.doc = original;
      loop.start();
      const double c0 = cpuMs();
      const auto t0 = Clock::now();
      row.run(state, services, prompts);
      const auto t1 = Clock::now();
      const double c1 = cpuMs();
      loop.yield();
      wall = std::min(wall, msBetween(t0, t1));
      cpu = std::min(cpu, c1 - c0);
      gaps.push_back(loop.longest);
      cpuGaps.push_back(loop.longestCpu);
    }
    // The median run's longest gap: one run held up by another program does not decide it.
    std::sort(gaps.begin(), gaps.end());
    std::sort(cpuGaps.begin(), cpuGaps.end());
    const double gap = gaps[gaps.size() / 2];
    const double cpuGap = cpuGaps[cpuGaps.size() / 2];
    std::printf("%-26s %10.1f %10.1f %16.1f %15.1f\n", row.name, wall, cpu, gap, cpuGap);
    if (gap > worstGap) {
      worstGap = gap;
      worstRow = row.name;
    }
    if (cpuGap > worstCpuGap) {
      worstCpuGap = cpuGap;
      worstCpuRow = row.name;
    }
  }
  // Rows of the closing table of make bench.
  if (const char* results = std::getenv("KELVORA_BENCH_RESULTS")) {
    if (std::FILE* f = std::fopen(results, "a")) {
      std::fprintf(f, "longest gap between yields, clock\t%.1f ms (%s)\t< 50 ms\t-\t-\n", worstGap,
                   worstRow.c_str());
      std::fprintf(f, "longest gap between yields, cpu\t%.1f ms (%s)\t< 50 ms\t-\t-\n", worstCpuGap,
                   worstCpuRow.c_str());
      std::fclose(f);
    }
  }
  return 0;
}
