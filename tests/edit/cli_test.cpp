// kelvora-cli edit from the outside, on files made by sox and checked against sox: a cut equals
// sox's trim of the same range sample for sample, the pastes and undo put the audio back, a
// refused paste or an undo that cannot be made prints its message and writes nothing, and a run
// stopped by a signal leaves OUT as it was and nothing of its own.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/undo.h"
#include "edit/engine.h"
#include "support/cli_run.h"
#include "support/test_files.h"
#include "support/wait.h"

namespace kelvora::edit {
namespace {

using testing::runShell;
using testing::ScratchDir;
using testing::shellQuoted;
using testing::soxSamples;
using testing::waitFor;

// The names in `folder` that start with `prefix`.
std::vector<std::string> namesStartingWith(const std::filesystem::path& folder,
                                           const std::string& prefix) {
  std::vector<std::string> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind(prefix, 0) == 0)
      found.push_back(it->path().filename().string());
  return found;
}

// The runs' undo folders under the data folder `data`.
std::vector<std::filesystem::path> runFolders(const std::filesystem::path& data) {
  std::vector<std::filesystem::path> found;
  for (const std::string& name : namesStartingWith(data / "undo", "run-"))
    found.push_back(data / "undo" / name);
  return found;
}

// Runs kelvora-cli edit with the data folder in the scratch folder; returns the status and
// leaves standard error in `err`.
int runEdit(const ScratchDir& dir, const std::vector<std::string>& args, std::string& err) {
  std::string dataDir = "KELVORA_DATA_DIR=";  // appended: GCC 12 at -O3 misreads "literal + string"
  dataDir += dir.path("data").string();
  std::vector<std::string> command = {dataDir, KELVORA_CLI, "edit"};
  command.insert(command.end(), args.begin(), args.end());
  return testing::runCli("env", command, dir.path("stderr").string(), err);
}

std::string makeInput(const ScratchDir& dir, int bits, int channels) {
  const std::string path = dir.path("in.wav").string();
  // Noise, so a sample out of place shows; two seconds at 44100 Hz.
  const std::string cmd = "sox -D -n -r 44100 -b " + std::to_string(bits) + " -c " +
                          std::to_string(channels) + " " + shellQuoted(path) +
                          " synth 2 whitenoise vol 0.8 2>/dev/null";
  EXPECT_EQ(runShell(cmd), 0) << cmd;
  return path;
}

struct CutCase {
  const char* name;
  int bits;
  int channels;
  int startMs;  // multiples of 10 ms are whole frames at 44100 Hz
  int lengthMs;
};

void PrintTo(const CutCase& c, std::ostream* os) {
  *os << c.name;
}

const CutCase kCuts[] = {
    {"Stereo16", 16, 2, 1000, 500},
    {"Stereo16Short", 16, 2, 10, 10},
    {"Stereo16NearEnd", 16, 2, 1900, 90},
    {"Mono16", 16, 1, 730, 420},
    {"Mono16Short", 16, 1, 20, 30},
    {"Stereo8", 8, 2, 500, 250},
    {"Mono8", 8, 1, 300, 210},
    {"PastTheEnd", 16, 2, 1500, 99999999},
    {"Stereo8PastTheEnd", 8, 2, 1200, 99999999},
};

class CliCut : public ::testing::TestWithParam<CutCase> {};

// sox trim 0 =S =S+L keeps the audio before S and from S + L on.
TEST_P(CliCut, EqualsSoxTrimOfTheSameRange) {
  const CutCase& c = GetParam();
  ScratchDir dir;
  const std::string in = makeInput(dir, c.bits, c.channels);
  const std::string out = dir.path("out.wav").string();
  const std::string ref = dir.path("ref.wav").string();
  std::string err;
  ASSERT_EQ(runEdit(dir,
                    {in, out,
                     "mark=" + std::to_string(c.startMs) + ":" + std::to_string(c.lengthMs), "cut"},
                    err),
            0)
      << err;
  long s = c.startMs * 441L / 10;
  long length = c.lengthMs * 441L / 10;
  // The engine makes a region's start and length even words; in a 16-bit mono document a word is
  // a sample, so an odd start or length there grows by one sample.
  if (c.channels == 1) {
    s += s % 2;
    length += length % 2;
  }
  const long e = s + length;
  ASSERT_EQ(runShell("sox -D " + shellQuoted(in) + " " + shellQuoted(ref) +
                     " trim 0 =" + std::to_string(s) + "s =" + std::to_string(e) + "s"),
            0);
  const auto got = soxSamples(out, c.bits);
  const auto want = soxSamples(ref, c.bits);
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
}

INSTANTIATE_TEST_SUITE_P(Rows, CliCut, ::testing::ValuesIn(kCuts),
                         [](const auto& info) { return std::string(info.param.name); });

// A cut from the very start keeps word 0 (the first left sample); the rest is sox's trim.
TEST(CliEdit, CutFromTheStartKeepsTheFirstWord) {
  ScratchDir dir;
  const std::string in = makeInput(dir, 16, 2);
  const std::string out = dir.path("out.wav").string();
  std::string err;
  ASSERT_EQ(runEdit(dir, {in, out, "mark=0:100", "cut"}, err), 0) << err;
  const auto input = soxSamples(in, 16);
  const auto got = soxSamples(out, 16);
  const std::size_t n = 2 * 4410;
  ASSERT_EQ(got.size(), input.size() - n);
  EXPECT_EQ(got[0], input[0]);
  EXPECT_TRUE(std::equal(got.begin() + 1, got.end(), input.begin() + n + 1));
}

struct RestoreCase {
  const char* name;
  int channels;
  std::vector<std::string> steps;
};

void PrintTo(const RestoreCase& c, std::ostream* os) {
  *os << c.name;
}

const RestoreCase kRestores[] = {
    {"CutThenPasteInsertBack", 2, {"mark=1000:500", "cut", "mark=1000:0", "pasteinsert"}},
    {"MonoCutThenPasteInsertBack", 1, {"mark=300:250", "cut", "mark=300:0", "pasteinsert"}},
    {"FadeThenUndo", 2, {"mark=200:300", "fadeout", "undo"}},
    {"CutThenUndo", 2, {"mark=200:300:right", "cut", "undo"}},
    {"CopyAndZoomChangeNoSample", 2, {"mark=200:300", "copy", "zoom"}},
};

class CliRestore : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(CliRestore, OutputEqualsInput) {
  const RestoreCase& c = GetParam();
  ScratchDir dir;
  const std::string in = makeInput(dir, 16, c.channels);
  const std::string out = dir.path("out.wav").string();
  std::vector<std::string> args = {in, out};
  args.insert(args.end(), c.steps.begin(), c.steps.end());
  std::string err;
  ASSERT_EQ(runEdit(dir, args, err), 0) << err;
  const auto input = soxSamples(in, 16);
  EXPECT_TRUE(soxSamples(out, 16) == input);
  // The run's undo records go with it.
  EXPECT_TRUE(runFolders(dir.path("data")).empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, CliRestore, ::testing::ValuesIn(kRestores),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliEdit, RefusedPasteWritesNothing) {
  ScratchDir dir;
  const std::string in = makeInput(dir, 16, 2);
  const std::string out = dir.path("out.wav").string();
  std::string err;
  EXPECT_EQ(runEdit(dir, {in, out, "mark=100:100:left", "paste"}, err), 1);
  EXPECT_NE(err.find(kNothingSelected), std::string::npos) << err;
  EXPECT_EQ(runEdit(dir, {in, out, "mark=100:100:left", "copy", "mark=0:100", "pastemix"}, err), 1);
  EXPECT_NE(err.find(kIncompatible), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(out));
}

// An undo step that cannot undo anything fails the run: exit 1, the message and why, no OUT.
struct UndoStepCase {
  const char* name;
  bool dataFolderWritable;
  std::vector<std::string> steps;
  const char* reason;  // the line under "Nothing was undone."
};

void PrintTo(const UndoStepCase& c, std::ostream* os) {
  *os << c.name;
}

const UndoStepCase kUndoSteps[] = {
    {"SnapshotNotWritten",
     false,
     {"mark=100:100", "cut", "undo"},
     "The undo data of the step before could not be written."},
    {"NothingBefore", true, {"undo"}, "No step before it can be undone."},
    {"SecondUndo",
     true,
     {"mark=100:100", "cut", "undo", "undo"},
     "No step before it can be undone."},
    {"AfterCopy", true, {"mark=100:100", "copy", "undo"}, "No step before it can be undone."},
};

class CliUndoStep : public ::testing::TestWithParam<UndoStepCase> {};

TEST_P(CliUndoStep, FailsAndWritesNothing) {
  const UndoStepCase& c = GetParam();
  ScratchDir dir;
  const std::string in = makeInput(dir, 16, 2);
  const std::string out = dir.path("out.wav").string();
  // A data folder inside a file can be neither made nor written, whoever runs the test.
  if (!c.dataFolderWritable) std::ofstream(dir.path("data").string()) << "a file";
  std::vector<std::string> args = {in, out};
  args.insert(args.end(), c.steps.begin(), c.steps.end());
  std::string err;
  EXPECT_EQ(runEdit(dir, args, err), 1) << err;
  const std::string told = std::string("Nothing was undone.\n") + c.reason + "\n";
  EXPECT_NE(err.find(told), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Rows, CliUndoStep, ::testing::ValuesIn(kUndoSteps),
                         [](const auto& info) { return std::string(info.param.name); });

struct StopCase {
  const char* name;
  int signal;
  bool ignoredAtStart;  // started as a script starts a job in the background
  int status;           // as the shell reports it
};

void PrintTo(const StopCase& c, std::ostream* os) {
  *os << c.name;
}

const StopCase kStops[] = {
    {"Interrupt", SIGINT, false, 130},
    {"InterruptOfABackgroundJob", SIGINT, true, 130},
    {"Terminate", SIGTERM, false, 143},
    // Nothing can tidy after a kill; the next run removes what it left.
    {"Kill", SIGKILL, false, 137},
};

class CliEditStopped : public ::testing::TestWithParam<StopCase> {};

TEST_P(CliEditStopped, LeavesOutAsItWasAndNothingOfItsOwnAfterTheNextRun) {
  const StopCase& c = GetParam();
  ScratchDir dir;
  // 90 seconds of stereo noise, and two hundred cuts of one channel: each moves the channel to the
  // end and records those 16 MB, so the run is still at work when its first record appears.
  const std::string in = dir.path("long.wav").string();
  ASSERT_EQ(runShell("sox -D -n -r 44100 -b 16 -c 2 " + shellQuoted(in) +
                     " synth 90 whitenoise vol 0.8 2>/dev/null"),
            0);
  const std::string out = dir.path("out.wav").string();
  std::ofstream(out) << "old";
  const std::filesystem::path data = dir.path("data");
  std::filesystem::create_directory(data);

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("KELVORA_DATA_DIR", data.c_str(), 1);
    if (c.ignoredAtStart) ::signal(SIGINT, SIG_IGN);
    std::vector<const char*> args = {KELVORA_CLI, "edit", in.c_str(), out.c_str()};
    for (int i = 0; i < 200; ++i) {
      args.push_back("mark=1000:1000:left");
      args.push_back("cut");
    }
    args.push_back(nullptr);
    ::execv(KELVORA_CLI, const_cast<char* const*>(args.data()));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  const bool snapshotSeen = waitFor(
      [&] {
        for (const auto& run : runFolders(data))
          if (!std::filesystem::is_empty(run)) return true;
        return false;
      },
      std::chrono::seconds(60));
  ::kill(pid, c.signal);
  int status = 0;
  const bool ended =
      waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(60));
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(snapshotSeen);
  ASSERT_TRUE(ended) << "the run went on after the signal";
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), c.status);
  EXPECT_TRUE(testing::readText(out) == "old") << "OUT was written";
  if (c.signal != SIGKILL) {
    EXPECT_TRUE(runFolders(data).empty());
    EXPECT_TRUE(namesStartingWith(dir.path(""), ".kelvora-").empty());
  }

  std::string err;
  ASSERT_EQ(
      runEdit(dir, {makeInput(dir, 16, 2), dir.path("next.wav").string(), "mark=0:10", "cut"}, err),
      0)
      << err;
  EXPECT_TRUE(runFolders(data).empty());
  EXPECT_TRUE(namesStartingWith(dir.path(""), ".kelvora-").empty());
  EXPECT_TRUE(testing::readText(out) == "old") << "OUT was written";
}

INSTANTIATE_TEST_SUITE_P(Rows, CliEditStopped, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliEdit, UnknownStepIsAUsageError) {
  ScratchDir dir;
  const std::string in = makeInput(dir, 16, 2);
  std::string err;
  EXPECT_NE(runEdit(dir, {in, dir.path("out.wav").string(), "mark=1:x", "cut"}, err), 0);
  EXPECT_NE(err.find("not an edit step"), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(dir.path("out.wav")));
}

}  // namespace
}  // namespace kelvora::edit
