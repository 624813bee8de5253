// Editing timings, run by hand (make bench), on a 10-minute 16-bit stereo document held as a WAV
// load holds it (`lastWord` counting bytes, the second half of the store silent): a cut of one
// second from the middle with undo off and on, its undo and its redo; an amplify with undo off
// and on and its undo; the whole store's record alone and its rate. The records go to a scratch
// folder under $TMPDIR (or /tmp).

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "document/undo.h"
#include "dsp/amplitude.h"
#include "edit/engine.h"
#include "scope/selection.h"
#include "support/scripted_prompts.h"

namespace {

using namespace kelvora;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 3;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process's CPU time in ms, user and system: on a loaded machine the wall time also counts
// the time other programs had the processor.
double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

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
  resetView(state);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kelvora-edit-bench-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path folder = pattern;

  AppState state;
  platform::ScriptedPrompts prompts;
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
  loadTenMinutes(state);
  const SampleStore original = state.doc.samples;
  const std::int64_t originalLast = state.doc.lastWord;
  const std::int64_t originalAudio = state.doc.audioBytes;
  const auto restore = [&] {
    document::clearHistory(state.undo);
    state.doc.samples = original;
    state.doc.lastWord = originalLast;
    state.doc.audioBytes = originalAudio;
  };
  // Wall time; the processor time of the last timed work goes to `lastCpu`.
  double lastCpu = 0;
  const auto timed = [&lastCpu](auto&& work) {
    const auto start = Clock::now();
    const double cpuStart = cpuMs();
    work();
    lastCpu = cpuMs() - cpuStart;
    return msSince(start);
  };
  // Each figure as the median wall time and the median processor time.
  struct Figure {
    std::vector<double> wall;
    std::vector<double> cpu;
  };
  const auto note = [&lastCpu](Figure& f, double wall) {
    f.wall.push_back(wall);
    f.cpu.push_back(lastCpu);
  };
  const auto show = [](const char* what, const Figure& f, const char* more = "") {
    std::printf("  %-30s %8.1f ms wall, %8.1f ms processor%s\n", what, median(f.wall),
                median(f.cpu), more);
  };
  const auto cut = [&] {
    scope::markRange(state, 300'000, 1000, scope::Marked::Both);
    state.sel.editCommand = "cut";
    return timed([&] { edit::runEditCommand(state, services); });
  };
  const auto amplify = [&] {
    return timed([&] { dsp::applyAmplitude(state, services, dsp::AmpSettings{80, 80, false}); });
  };
  const auto step = [&](bool again) {
    document::UndoResult result{};
    const double ms = timed([&] {
      result = again ? document::redo(state, services) : document::undo(state, services);
    });
    if (result != document::UndoResult::Restored) {
      std::fprintf(stderr, "edit-bench: the %s did not restore the document\n",
                   again ? "redo" : "undo");
      std::exit(1);
    }
    return ms;
  };

  std::printf("edit-bench: 10-minute 16-bit stereo document, %lld words in the store\n",
              static_cast<long long>(state.doc.lastWord) + 1);

  Figure cutOff;
  Figure ampOff;
  for (int i = 0; i < kRuns; ++i) {
    restore();
    note(cutOff, cut());
    restore();
    note(ampOff, amplify());
  }

  state.undo.undoEnabled = true;
  state.undo.folder = folder.string();
  Figure cutOn;
  Figure cutUndo;
  Figure cutRedo;
  std::uint64_t cutRecord = 0;
  Figure ampOn;
  Figure ampUndo;
  Figure whole;
  double wholeBytes = 0;
  for (int i = 0; i < kRuns; ++i) {
    restore();
    note(cutOn, cut());
    cutRecord = state.undo.undoSteps.back().bytes;
    note(cutUndo, step(false));
    if (state.doc.lastWord != originalLast) {
      std::fprintf(stderr, "edit-bench: the undo did not restore the document\n");
      return 1;
    }
    note(cutRedo, step(true));

    restore();
    note(ampOn, amplify());
    note(ampUndo, step(false));

    restore();
    note(whole, timed([&] {
           document::withUndoSnapshot(state, services, "Undo Bench",
                                      [](const document::UndoSnapshot&) {});
         }));
    wholeBytes = static_cast<double>(state.undo.undoSteps.back().bytes);
  }
  std::printf("  (median of %d runs each)\n", kRuns);
  show("cut of 1 s, undo off:", cutOff);
  const std::string record = ", a record of " + std::to_string(cutRecord / 1000) + " kB";
  show("cut of 1 s, undo on:", cutOn, record.c_str());
  show("  its undo:", cutUndo);
  show("  its redo:", cutRedo);
  show("amplify, undo off:", ampOff);
  show("amplify, undo on:", ampOn);
  show("  its undo:", ampUndo);
  char rate[96];
  std::snprintf(rate, sizeof rate, ", %.0f MB: %.2f GB/s wall, %.2f GB/s processor",
                wholeBytes / 1e6, wholeBytes / 1e9 / (median(whole.wall) / 1000),
                wholeBytes / 1e9 / (median(whole.cpu) / 1000));
  show("whole-store record alone:", whole, rate);

  document::clearHistory(state.undo);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
