// kelvora-cli mix from the outside, on files made by sox: a 50/50 mix equals sox -m of the same
// files within one step, and refused inputs or levels leave the output file as it was.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mixer/mixer.h"
#include "support/cli_run.h"
#include "support/test_files.h"

namespace kelvora::mixer {
namespace {

using testing::runShell;
using testing::ScratchDir;
using testing::shellQuoted;
using testing::soxSamples;

int runMix(const ScratchDir& dir, const std::vector<std::string>& args, std::string& err) {
  std::vector<std::string> command = {"mix"};
  command.insert(command.end(), args.begin(), args.end());
  return testing::runCli(KELVORA_CLI, command, dir.path("stderr").string(), err);
}

// Repeatable noise of the given colour ("whitenoise", "pinknoise", ...).
std::string makeNoise(const ScratchDir& dir, const std::string& name, const char* seconds,
                      int rate = 44100, int bits = 16, const char* colour = "whitenoise") {
  const std::string path = dir.path(name).string();
  std::string cmd = "sox -D -R -n -r " + std::to_string(rate) + " -b " + std::to_string(bits) +
                    " -c 2 " + shellQuoted(path) + " synth ";
  cmd += seconds;
  cmd += ' ';
  cmd += colour;
  cmd += " vol 0.5";
  EXPECT_EQ(runShell(cmd), 0) << cmd;
  return path;
}

TEST(MixCli, HalfAndHalfEqualsSoxMixWithinOneStep) {
  ScratchDir dir;
  // Of unequal lengths, so the shorter one's end is where the mix turns to the longer alone.
  const std::string a = makeNoise(dir, "a.wav", "2.3");
  const std::string b = makeNoise(dir, "b.wav", "1.7", 44100, 16, "pinknoise");
  const std::string ours = dir.path("ours.wav").string();
  const std::string theirs = dir.path("theirs.wav").string();
  std::string err;
  ASSERT_EQ(runMix(dir, {ours, a, b, "--level", "1:50:50", "--level", "2:50:50"}, err), 0) << err;
  ASSERT_EQ(
      runShell("sox -D -m " + shellQuoted(a) + ' ' + shellQuoted(b) + ' ' + shellQuoted(theirs)),
      0);

  // We round each track's half (ties to even) and add; sox adds the exact halves and rounds the
  // sum, so the two can differ by one step where both halves are ties, never by more.
  const auto mine = soxSamples(ours);
  const auto ref = soxSamples(theirs);
  ASSERT_EQ(mine.size(), ref.size());
  ASSERT_EQ(mine.size(), 2u * 101430);
  int differing = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    ASSERT_LE(std::abs(mine[i] - ref[i]), 1) << "sample " << i;
    differing += mine[i] != ref[i];
  }
  // The two inputs are not silent, and the mix is not one of them.
  const auto first = soxSamples(a);
  int sameAsFirst = 0;
  for (std::size_t i = 0; i < first.size(); ++i) sameAsFirst += first[i] == mine[i];
  EXPECT_LT(sameAsFirst, static_cast<int>(first.size() / 10));
  EXPECT_LT(differing, static_cast<int>(ref.size()));
}

TEST(MixCli, LevelsDefaultToFullAndLimit) {
  ScratchDir dir;
  const std::string a = makeNoise(dir, "a.wav", "0.5");
  const std::string out = dir.path("out.wav").string();
  std::string err;
  ASSERT_EQ(runMix(dir, {out, a, a, "--level", "2:0:100"}, err), 0) << err;
  const auto in = soxSamples(a);
  const auto mixed = soxSamples(out);
  ASSERT_EQ(in.size(), mixed.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Left: track 1 alone at 100; right: both at 100, limited to ±32766.
    const int sum = i % 2 == 0 ? in[i] : 2 * in[i];
    const int expected = std::clamp(sum, -kMixLimit, kMixLimit);
    ASSERT_EQ(mixed[i], expected) << "sample " << i;
  }
}

// A refused command exits with its status and leaves the output file untouched.
struct RefusedCase {
  const char* what;
  std::vector<std::string> args;  // after OUT; "a", "b8", "c22" and "missing" name inputs
  int status;
  const char* says;
};

class MixCliRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(MixCliRefused, LeavesTheOutputFile) {
  const RefusedCase& c = GetParam();
  ScratchDir dir;
  const std::string files[][2] = {
      {"a", makeNoise(dir, "a.wav", "0.2")},
      {"b8", makeNoise(dir, "b8.wav", "0.2", 44100, 8)},
      {"c22", makeNoise(dir, "c22.wav", "0.2", 22050)},
      {"missing", dir.path("missing.wav").string()},
      {"empty", dir.write("empty.wav", testing::canonicalWav(2, 44100, 16, {}))}};
  const std::string out = dir.write("out.wav", testing::Bytes{'k', 'e', 'e', 'p'});
  std::vector<std::string> args{out};
  for (std::string arg : c.args) {
    for (const auto& f : files)
      if (arg == f[0]) arg = f[1];
    args.push_back(arg);
  }
  std::string err;
  EXPECT_EQ(runMix(dir, args, err), c.status) << c.what;
  EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
  // A refusal says why on the line under its message.
  if (c.status == 1) {
    const auto firstEnd = err.find('\n');
    EXPECT_TRUE(firstEnd != std::string::npos && firstEnd + 1 < err.size())
        << c.what << ": no reason in: " << err;
  }
  EXPECT_EQ(testing::readText(out), "keep") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, MixCliRefused,
    ::testing::Values(
        RefusedCase{"8-bit input", {"a", "b8"}, 1, kNot16BitStereo},
        RefusedCase{"rates differ", {"a", "c22"}, 1, kRatesDiffer},
        RefusedCase{"missing input", {"a", "missing"}, 1, "No such file"},
        RefusedCase{"level of a track not given", {"a", "--level", "3:50:50"}, 2, "no such track"},
        RefusedCase{
            "level above the scale", {"a", "--level", "1:150:50"}, 2, "150 is outside 0 to 100"},
        RefusedCase{"level not a number", {"a", "--level", "1:x:50"}, 2, "K:L:R"},
        RefusedCase{"level NaN", {"a", "--level", "1:nan:50"}, 2, "\"nan\" is not a number"},
        RefusedCase{"track 1.5", {"a", "--level", "1.5:50:50"}, 2, "1.5 is not a whole number"},
        RefusedCase{"no audio in the only track", {"empty"}, 1, "There is nothing to mix."},
        RefusedCase{"no audio in any track", {"empty", "empty"}, 1, "There is nothing to mix."},
        RefusedCase{"no input", {}, 2, "in"},
        RefusedCase{
            "seventeen inputs",
            {"a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a"},
            2,
            "in"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace kelvora::mixer
