// kelvora-cli amplify, stretch, encrypt and decrypt from the outside, on files made by sox:
// levels 25/25 equal sox's vol 0.5 up to the floor the command rounds with, a stretch keeps all
// of the audio, a cipher round trip restores the samples, and a refused command writes nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dsp/cipher.h"
#include "dsp/stretch.h"
#include "support/cli_run.h"
#include "support/test_files.h"

namespace kelvora::dsp {
namespace {

using testing::ScratchDir;
using testing::shellQuoted;

// Runs kelvora-cli with `args` and returns its exit status; standard error goes to a file in the
// scratch directory and comes back in `err`.
int run(const ScratchDir& dir, const std::vector<std::string>& args, std::string& err) {
  return testing::runCli(KELVORA_CLI, args, dir.path("stderr").string(), err);
}

// Noise, so a sample out of place shows.
std::string soxFile(const ScratchDir& dir, const std::string& name, const std::string& format) {
  // sox writes 10.5 s of white noise in the given format flags. A failing command is only a
  // nonfatal expectation, so the path is returned either way.
  const std::string path = dir.path(name).string();
  const std::string cmd = "sox -D -n " + format + " " + shellQuoted(path) +
                          " synth 10.5 whitenoise vol 0.9 2>/dev/null";
  EXPECT_EQ(testing::runShell(cmd), 0) << cmd;
  return path;
}

// 8000 Hz, 16 bit, two channels: 10.5 s is 84000 frames, or 168000 samples.
constexpr const char* kStereo16 = "-r 8000 -b 16 -c 2";

TEST(ProcessingCli, HalfLevelsEqualSoxVolHalfWithinTheFloor) {
  ScratchDir dir;
  const std::string in = soxFile(dir, "in.wav", kStereo16);
  const std::string out = dir.path("out.wav").string();
  const std::string ref = dir.path("ref.wav").string();
  std::string err;
  ASSERT_EQ(run(dir, {"amplify", in, out, "--left", "25", "--right", "25"}, err), 0) << err;
  ASSERT_EQ(testing::runShell("sox -D " + shellQuoted(in) + " " + shellQuoted(ref) + " vol 0.5"),
            0);
  const auto source = testing::soxSamples(in);
  const auto ours = testing::soxSamples(out);
  const auto sox = testing::soxSamples(ref);
  ASSERT_EQ(ours.size(), source.size());
  ASSERT_EQ(sox.size(), source.size());
  // 8000 Hz × 10.5 s × 2 channels = 168000 samples, so none of the audio was dropped or padded.
  ASSERT_EQ(source.size(), 8000u * 21);
  for (std::size_t i = 0; i < ours.size(); ++i) {
    // Ours must equal the floor of half exactly (3 gives 1, -3 gives -2), while sox's result only
    // has to lie within one step of ours.
    ASSERT_EQ(ours[i], std::floor(source[i] * 0.5)) << i;
    ASSERT_LE(std::abs(ours[i] - sox[i]), 1) << i;
  }
}

TEST(ProcessingCli, EncryptThenDecryptRestoresTheFile) {
  ScratchDir dir;
  const std::string in = soxFile(dir, "in.wav", kStereo16);
  const std::string scrambled = dir.path("scrambled.wav").string();
  const std::string back = dir.path("back.wav").string();
  std::string err;
  ASSERT_EQ(run(dir, {"encrypt", in, scrambled, "--cipher", "8675309"}, err), 0) << err;
  ASSERT_EQ(run(dir, {"decrypt", scrambled, back, "--cipher", "8675309"}, err), 0) << err;
  const auto source = testing::soxSamples(in);
  const auto mid = testing::soxSamples(scrambled);
  const auto restored = testing::soxSamples(back);
  ASSERT_EQ(mid.size(), source.size());
  ASSERT_EQ(restored.size(), source.size());
  // Absolute differences from the source are summed here and averaged per sample below.
  double scrambledError = 0, restoredError = 0;
  for (std::size_t i = 0; i < source.size(); ++i) {
    scrambledError += std::abs(mid[i] - source[i]);
    restoredError += std::abs(restored[i] - source[i]);
  }
  // A mean difference above 5000 per sample shows the cipher moves the samples far, not just their
  // low bits.
  EXPECT_GT(scrambledError / source.size(), 5000);
  // 0.5 / r averaged over r in [0, 1) is dominated by the few tiny values; the typical word is
  // restored to within a few steps.
  EXPECT_LT(restoredError / source.size(), 20);
}

TEST(ProcessingCli, StretchKeepsAllOfTheAudio) {
  ScratchDir dir;
  const std::string in = soxFile(dir, "in.wav", kStereo16);
  const std::string out = dir.path("out.wav").string();
  std::string err;
  // Only the output's sample count is checked, not its content.
  ASSERT_EQ(run(dir, {"stretch", in, out, "--value", "51"}, err), 0) << err;
  // 10.5 s at step 2: 5.25 s, 42000 frames of two words.
  EXPECT_EQ(testing::soxSamples(out).size(), 2u * 42000);
}

// One refused command. `name` names the test, the extension of `file` chooses sox's output type,
// `command` holds the subcommand first and its options after, and `message` is the expected first
// line of standard error.
struct Refusal {
  const char* name;
  const char* file;
  const char* format;
  std::vector<std::string> command;
  const char* message;
};

// Lets the test output show the case's name instead of the struct's bytes.
void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.name;
}

class RefusedCli : public ::testing::TestWithParam<Refusal> {};

// The panel's message on standard error, status 1, and the output file as it was.
TEST_P(RefusedCli, PrintsTheMessageAndLeavesTheOutput) {
  const Refusal& r = GetParam();
  ScratchDir dir;
  const std::string in = soxFile(dir, r.file, r.format);
  const std::string out = dir.path("out.wav").string();
  // Each case runs twice. With no output file, none may appear; with a four-byte file already
  // there, its bytes must come back unchanged.
  for (const bool outExists : {false, true}) {
    const testing::Bytes before = {'k', 'e', 'e', 'p'};
    if (outExists) dir.write("out.wav", before);
    // IN and OUT are spliced in right after the subcommand, ahead of its options.
    std::vector<std::string> args = {r.command[0], in, out};
    args.insert(args.end(), r.command.begin() + 1, r.command.end());
    std::string err;
    EXPECT_EQ(run(dir, args, err), 1);
    // Only the first line is compared; with no newline, `find` gives npos and the whole text is
    // compared.
    EXPECT_EQ(err.substr(0, err.find('\n')), r.message);
    if (outExists)
      EXPECT_EQ(testing::readFile(out), before);
    else
      EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// The lambda turns each `name` into the test's name, so the names must stay unique.
INSTANTIATE_TEST_SUITE_P(
    Commands, RefusedCli,
    ::testing::Values(
        Refusal{"EncryptEightBit",
                "in.wav",
                "-r 8000 -b 8 -c 2",
                {"encrypt", "--cipher", "5"},
                kOnly16BitEncrypted},
        Refusal{"StretchAif", "in.aif", kStereo16, {"stretch", "--value", "51"}, kOnlyWavStretched},
        Refusal{"StretchEightBit",
                "in.wav",
                "-r 8000 -b 8 -c 1",
                {"stretch", "--value", "51"},
                kOnly16BitStretched}),
    [](const auto& info) { return std::string(info.param.name); });

// These values end in status 2, not the status 1 of a refused command. The output's absence is
// checked once, after all four runs.
TEST(ProcessingCli, ValuesNoControlCanGiveAreAUsageError) {
  ScratchDir dir;
  const std::string in = soxFile(dir, "in.wav", kStereo16);
  const std::string out = dir.path("out.wav").string();
  std::string err;
  EXPECT_EQ(run(dir, {"amplify", in, out, "--left", "101"}, err), 2);
  EXPECT_EQ(run(dir, {"encrypt", in, out, "--cipher", ""}, err), 2);
  EXPECT_EQ(run(dir, {"stretch", in, out, "--value", "nan"}, err), 2);
  EXPECT_EQ(run(dir, {"stretch", in, out, "--value", "inf"}, err), 2);
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace kelvora::dsp
