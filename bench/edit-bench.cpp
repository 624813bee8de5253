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
  const auto timed = [](auto&& work) {
    const auto start = Clock::now();
    work();
    return msSince(start);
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

  std::vector<double> cutOff;
  std::vector<double> ampOff;
  for (int i = 0; i < kRuns; ++i) {
    restore();
    cutOff.push_back(cut());
    restore();
    ampOff.push_back(amplify());
  }

  state.undo.undoEnabled = true;
  state.undo.folder = folder.string();
  std::vector<double> cutOn;
  std::vector<double> cutUndo;
  std::vector<double> cutRedo;
  std::uint64_t cutRecord = 0;
  std::vector<double> ampOn;
  std::vector<double> ampUndo;
  std::vector<double> wholeRecord;
  std::vector<double> wholeRecordCpu;
  double wholeBytes = 0;
  for (int i = 0; i < kRuns; ++i) {
    restore();
    cutOn.push_back(cut());
    cutRecord = state.undo.undoSteps.back().bytes;
    cutUndo.push_back(step(false));
    if (state.doc.lastWord != originalLast) {
      std::fprintf(stderr, "edit-bench: the undo did not restore the document\n");
      return 1;
    }
    cutRedo.push_back(step(true));

    restore();
    ampOn.push_back(amplify());
    ampUndo.push_back(step(false));

    restore();
    const double cpuStart = cpuMs();
    wholeRecord.push_back(timed([&] {
      document::withUndoSnapshot(state, services, "Undo Bench",
                                 [](const document::UndoSnapshot&) {});
    }));
    wholeRecordCpu.push_back(cpuMs() - cpuStart);
    wholeBytes = static_cast<double>(state.undo.undoSteps.back().bytes);
  }
  std::printf("  cut of 1 s, undo off:          %8.1f ms (median of %d)\n", median(cutOff), kRuns);
  std::printf("  cut of 1 s, undo on:           %8.1f ms, a record of %.0f kB\n", median(cutOn),
              static_cast<double>(cutRecord) / 1e3);
  std::printf("    its undo:                    %8.1f ms\n", median(cutUndo));
  std::printf("    its redo:                    %8.1f ms\n", median(cutRedo));
  std::printf("  amplify, undo off:             %8.1f ms\n", median(ampOff));
  std::printf("  amplify, undo on:              %8.1f ms\n", median(ampOn));
  std::printf("    its undo:                    %8.1f ms\n", median(ampUndo));
  const double wholeMs = median(wholeRecord);
  const double wholeCpu = median(wholeRecordCpu);
  std::printf("  whole-store record alone:      %8.1f ms, %.0f MB, %.2f GB/s\n", wholeMs,
              wholeBytes / 1e6, wholeBytes / 1e9 / (wholeMs / 1000));
  std::printf("    on the processor:            %8.1f ms, %.2f GB/s\n", wholeCpu,
              wholeBytes / 1e9 / (wholeCpu / 1000));

  document::clearHistory(state.undo);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
