// Editing timings, run by hand (make bench): a cut of one second from the middle of a 10-minute
// 16-bit stereo document held as a WAV load holds it (`lastWord` counting bytes, the second half
// of the store silent), with undo off and on; the undo snapshot alone and its text rate; and
// the undo read back. The undo file goes to a scratch folder under $TMPDIR (or /tmp).

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "document/undo.h"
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
    state.doc.samples = original;
    state.doc.lastWord = originalLast;
    state.doc.audioBytes = originalAudio;
  };
  const auto cut = [&] {
    scope::markRange(state, 300'000, 1000, scope::Marked::Both);
    state.sel.editCommand = "cut";
    const auto start = Clock::now();
    edit::runEditCommand(state, services);
    return msSince(start);
  };

  std::printf("edit-bench: 10-minute 16-bit stereo document, %lld words in the store\n",
              static_cast<long long>(state.doc.lastWord) + 1);

  std::vector<double> off;
  for (int i = 0; i < kRuns; ++i) {
    restore();
    off.push_back(cut());
  }
  std::printf("  cut of 1 s, undo off:          %8.1f ms (median of %d)\n", median(off), kRuns);

  state.undo.undoEnabled = true;
  state.undo.undoFile = document::undoFilePath(folder).string();
  std::vector<double> snapshot;
  std::vector<double> snapshotCpu;
  double textBytes = 0;
  for (int i = 0; i < kRuns; ++i) {
    restore();
    const auto start = Clock::now();
    const double cpuStart = cpuMs();
    document::withUndoSnapshot(state, services, "Undo Bench", [](const document::UndoSnapshot&) {});
    snapshotCpu.push_back(cpuMs() - cpuStart);
    snapshot.push_back(msSince(start));
    textBytes = static_cast<double>(std::filesystem::file_size(state.undo.undoFile));
  }
  const double snapMs = median(snapshot);
  const double snapCpu = median(snapshotCpu);
  std::printf("  undo snapshot alone:           %8.1f ms, %.0f MB of text, %.2f GB/s\n", snapMs,
              textBytes / 1e6, textBytes / 1e9 / (snapMs / 1000));
  std::printf("    on the processor:            %8.1f ms, %.2f GB/s\n", snapCpu,
              textBytes / 1e9 / (snapCpu / 1000));

  std::vector<double> on;
  std::vector<double> back;
  std::vector<double> backCpu;
  for (int i = 0; i < kRuns; ++i) {
    restore();
    on.push_back(cut());
    const auto start = Clock::now();
    const double cpuStart = cpuMs();
    const auto result = document::undo(state, services);
    backCpu.push_back(cpuMs() - cpuStart);
    back.push_back(msSince(start));
    if (result != document::UndoResult::Restored || state.doc.lastWord != originalLast) {
      std::fprintf(stderr, "edit-bench: the undo did not restore the document\n");
      return 1;
    }
  }
  std::printf("  cut of 1 s, undo on:           %8.1f ms (median of %d)\n", median(on), kRuns);
  std::printf("  undo read back:                %8.1f ms, %.2f GB/s of text\n", median(back),
              textBytes / 1e9 / (median(back) / 1000));
  std::printf("    on the processor:            %8.1f ms, %.2f GB/s\n", median(backCpu),
              textBytes / 1e9 / (median(backCpu) / 1000));

  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return 0;
}
