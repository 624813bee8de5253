// kelvora-cli convert and echo from the outside, on files made by sox and checked against sox:
// reverse, swap, invert and mono equal sox's reverse, remix and vol sample for sample (within
// the stated rounding), every conversion keeps the length of 10.5 s, and a refused setting
// prints its message and writes nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dsp/conversion.h"
#include "dsp/echo.h"
#include "support/cli_run.h"
#include "support/test_files.h"

namespace kelvora::dsp {
namespace {

using testing::runShell;
using testing::ScratchDir;
using testing::shellQuoted;
using testing::soxSamples;

// Runs kelvora-cli with `args`; returns the status and leaves standard error in `err`.
int runCli(const ScratchDir& dir, const std::vector<std::string>& args, std::string& err) {
  return testing::runCli(KELVORA_CLI, args, dir.path("stderr").string(), err);
}

// Loud noise (clipped, so -32768 occurs) made by sox.
std::string makeInput(const ScratchDir& dir, int bits, int channels, const std::string& seconds,
                      int rate = 44100) {
  const std::string path = dir.path("in.wav").string();
  const std::string cmd = "sox -D -R -n -r " + std::to_string(rate) + " -b " +
                          std::to_string(bits) + " -c " + std::to_string(channels) + " " +
                          shellQuoted(path) + " synth " + seconds +
                          " whitenoise vol 1.5 2>/dev/null";
  EXPECT_EQ(runShell(cmd), 0) << cmd;
  return path;
}

std::string soxInfo(const std::string& path, const char* flag) {
  std::string text;
  FILE* p = popen(("soxi " + std::string(flag) + " " + shellQuoted(path)).c_str(), "r");
  if (p == nullptr) return text;
  for (int c; (c = std::fgetc(p)) != EOF;)
    if (c != '\n') text += static_cast<char>(c);
  pclose(p);
  return text;
}

struct SoxCase {
  const char* name;
  int bits, channels;
  const char* option;  // kelvora-cli convert's
  const char* effect;  // sox's
  int tolerance;       // LSB
  bool keepsMinimum;   // -32768 stays where sox would give 32767
  int limit = 32768;   // our result is limited to +-limit where sox's goes further
};

void PrintTo(const SoxCase& c, std::ostream* os) {
  *os << c.name;
}

const SoxCase kSoxCases[] = {
    {"Reverse16Stereo", 16, 2, "--reverse", "reverse", 0, false},
    {"Reverse16Mono", 16, 1, "--reverse", "reverse", 0, false},
    {"Reverse8Stereo", 8, 2, "--reverse", "reverse", 0, false},
    {"Reverse8Mono", 8, 1, "--reverse", "reverse", 0, false},
    {"Swap16", 16, 2, "--swap", "remix 2 1", 0, false},
    {"Swap8", 8, 2, "--swap", "remix 2 1", 0, false},
    {"Invert16", 16, 2, "--invert", "vol -1", 0, true},
    {"Mono16", 16, 2, "--mono", "remix 1v0.5,2v0.5", 1, false, 32760},
};

class CliAgainstSox : public ::testing::TestWithParam<SoxCase> {};

TEST_P(CliAgainstSox, EqualsSoxsEffect) {
  const SoxCase& c = GetParam();
  ScratchDir dir;
  const std::string in = makeInput(dir, c.bits, c.channels, "1.7");
  const std::string out = dir.path("out.wav").string();
  const std::string ref = dir.path("ref.wav").string();
  std::string err;
  ASSERT_EQ(runCli(dir, {"convert", in, out, c.option}, err), 0) << err;
  ASSERT_EQ(runShell("sox -D " + shellQuoted(in) + " " + shellQuoted(ref) + " " + c.effect +
                     " 2>/dev/null"),
            0);
  const auto input = soxSamples(in, c.bits);
  const auto got = soxSamples(out, c.bits);
  const auto want = soxSamples(ref, c.bits);
  ASSERT_FALSE(want.empty());
  ASSERT_EQ(got.size(), want.size());
  int mismatches = 0;
  int minimumsKept = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (c.keepsMinimum && input[i] == -32768) {
      minimumsKept += got[i] == -32768;
      continue;
    }
    mismatches += std::abs(got[i] - std::clamp(want[i], -c.limit, c.limit)) > c.tolerance;
  }
  EXPECT_EQ(mismatches, 0);
  if (c.keepsMinimum) {
    EXPECT_GT(minimumsKept, 0) << "the noise holds no -32768";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, CliAgainstSox, ::testing::ValuesIn(kSoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LengthCase {
  const char* name;
  int bits, channels;
  std::vector<std::string> options;
  std::string samplesAfter;  // soxi -s: frames of 10.5 s at the rate afterwards
};

void PrintTo(const LengthCase& c, std::ostream* os) {
  *os << c.name;
}

const LengthCase kLengths[] = {
    {"RateUp", 16, 2, {"--rate", "44100"}, "463050"},
    {"RateDown", 16, 2, {"--rate", "8000"}, "84000"},
    {"Mono", 16, 2, {"--mono"}, "231525"},
    {"Stereo", 16, 1, {"--stereo"}, "231525"},
    {"To8", 16, 2, {"--bits", "8"}, "231525"},
    {"To16", 8, 1, {"--bits", "16"}, "231525"},
};

class CliKeepsTheLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(CliKeepsTheLength, TenAndAHalfSecondsStay) {
  const LengthCase& c = GetParam();
  ScratchDir dir;
  const std::string in = makeInput(dir, c.bits, c.channels, "10.5", 22050);
  const std::string out = dir.path("out.wav").string();
  std::vector<std::string> args = {"convert", in, out};
  args.insert(args.end(), c.options.begin(), c.options.end());
  std::string err;
  ASSERT_EQ(runCli(dir, args, err), 0) << err;
  EXPECT_EQ(soxInfo(out, "-s"), c.samplesAfter);
}

INSTANTIATE_TEST_SUITE_P(Rows, CliKeepsTheLength, ::testing::ValuesIn(kLengths),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  int bits, channels;
  std::vector<std::string> args;  // after IN OUT
  int status;
  const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.name;
}

const RefusedCase kRefused[] = {
    {"RateText", 16, 2, {"convert", "--rate", "22050.5"}, 2, "22050.5 is not a whole number"},
    {"RateTooLow", 16, 2, {"convert", "--rate", "999"}, 2, "999 is outside 1000 to 192000"},
    {"RateOfEightBit", 8, 2, {"convert", "--rate", "22050"}, 1, kCannotConvert8Bit},
    {"AlreadyMono", 16, 1, {"convert", "--mono"}, 1, "already mono"},
    {"AlreadyStereo", 16, 2, {"convert", "--stereo"}, 1, "already stereo"},
    {"AlreadySixteen", 16, 2, {"convert", "--bits", "16"}, 1, "already 16 bit"},
    {"TwoOptions", 16, 2, {"convert", "--mono", "--swap"}, 2, "Exactly 1 option"},
    {"EchoOfMono", 16, 1, {"echo", "--amp", "50", "--dist", "10"}, 1, kWrongFormatQuestion},
    {"EchoAmpOutOfRange", 16, 2, {"echo", "--amp", "150", "--dist", "10"}, 2, "--amp"},
    {"EchoAmpNaN", 16, 2, {"echo", "--amp", "nan", "--dist", "10"}, 2, "--amp: \"nan\""},
};

class CliRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(CliRefuses, SaysWhyAndWritesNothing) {
  const RefusedCase& c = GetParam();
  ScratchDir dir;
  const std::string in = makeInput(dir, c.bits, c.channels, "0.5");
  const std::string out = dir.path("out.wav").string();
  std::vector<std::string> args = {c.args[0], in, out};
  args.insert(args.end(), c.args.begin() + 1, c.args.end());
  std::string err;
  EXPECT_EQ(runCli(dir, args, err), c.status) << err;
  EXPECT_NE(err.find(c.message), std::string::npos) << err;
  EXPECT_FALSE(std::filesystem::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Rows, CliRefuses, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

// The echo grows the audio by two delays (100 ft at 44100 Hz: D = 6300 words, so 6300 frames);
// a backwards echo too, with the sound itself at the end.
TEST(CliEcho, GrowsByTheDelayForwardsAndBackwards) {
  ScratchDir dir;
  const std::string in = makeInput(dir, 16, 2, "1");
  std::string err;
  for (const bool back : {false, true}) {
    const std::string out = dir.path(back ? "back.wav" : "fwd.wav").string();
    std::vector<std::string> args = {"echo", in, out, "--amp", "40", "--dist", "100"};
    if (back) args.push_back("--backwards");
    ASSERT_EQ(runCli(dir, args, err), 0) << err;
    EXPECT_EQ(soxInfo(out, "-s"), std::to_string(44100 + 6300)) << back;
  }
  // Past the delay the echo adds to the sound; before it (forwards) or after the sound's own
  // length from the end (backwards) the samples are the input's.
  const auto input = soxSamples(in, 16);
  const auto fwd = soxSamples(dir.path("fwd.wav").string(), 16);
  const auto back = soxSamples(dir.path("back.wav").string(), 16);
  ASSERT_EQ(fwd.size(), input.size() + 12600);
  ASSERT_EQ(back.size(), input.size() + 12600);
  EXPECT_TRUE(std::equal(input.begin(), input.begin() + 6300, fwd.begin()));
  EXPECT_FALSE(std::equal(input.begin() + 6300, input.end(), fwd.begin() + 6300));
  EXPECT_TRUE(std::equal(input.end() - 6300, input.end(), back.end() - 6300));
}

}  // namespace
}  // namespace kelvora::dsp
