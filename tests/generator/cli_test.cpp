// kelvora-cli generate from the outside: its file reads back bit-exact, through our reader and
// through sox, as the document Create makes in process from the same settings; settings outside
// their documented ranges are usage errors.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fileio/commands.h"
#include "generator_fixture.h"
#include "support/cli_run.h"
#include "support/test_files.h"

namespace kelvora::generator {
namespace {

using testing::ScratchDir;

struct CliCase {
  const char* name;
  std::vector<std::string> args;
  // The Settings hold the window's text for each control, so the command line and the in-process
  // path start from the same values.
  Settings settings;  // what the same controls hold in the window
};

// Runs kelvora-cli; returns its exit status and leaves its standard error in `err`.
int runCli(const std::vector<std::string>& args, const ScratchDir& dir, std::string& err) {
  // Standard error goes to a file inside the scratch directory and comes back in err; KELVORA_CLI
  // is the path of the binary under test.
  return testing::runCli(KELVORA_CLI, args, dir.path("stderr").string(), err);
}

// Starts from default Settings, so each case lists only the controls its options change, and
// StartValues pairs no options with no changes.
Settings with(const std::function<void(Settings&)>& change) {
  Settings s;
  change(s);
  return s;
}

void PrintTo(const CliCase& c, std::ostream* os) {
  *os << c.name;
}

class GeneratorCli : public testing::GeneratorTest,
                     public ::testing::WithParamInterface<CliCase> {};

TEST_P(GeneratorCli, OutputReadsBackBitExact) {
  const CliCase& c = GetParam();
  ScratchDir dir;
  const std::string out = dir.path("out.wav").string();
  // The output path follows the subcommand, and the case's options come after it.
  std::vector<std::string> args = {"generate", out};
  args.insert(args.end(), c.args.begin(), c.args.end());
  std::string err;
  ASSERT_EQ(runCli(args, dir, err), 0) << err;
  EXPECT_EQ(err, "");

  // Creating in process from the same settings gives the document that the file must match.
  ASSERT_EQ(create(c.settings), CreateResult::Created);
  const Document& made = state.doc;
  ASSERT_GT(made.audioBytes, 0);
  // A 16-bit stereo frame is 4 bytes, matching the channels and bits checked on the read-back.
  ASSERT_EQ(made.audioBytes % 4, 0);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(made.samples.data());
  // The sample bytes are copied once, so both readers are compared against the same audioBytes
  // bytes.
  const std::vector<std::uint8_t> audio(bytes, bytes + made.audioBytes);

  AppState read;
  // pendingPath tells open which file to read into this separate state.
  read.doc.pendingPath = out;
  ASSERT_EQ(fileio::open(read, services), fileio::OpenResult::Loaded);
  EXPECT_EQ(read.doc.sampleRate, made.sampleRate);
  EXPECT_EQ(read.doc.channels, 2);
  EXPECT_EQ(read.doc.bitsPerSample, 16);
  ASSERT_EQ(read.doc.audioBytes, made.audioBytes);
  EXPECT_EQ(std::memcmp(read.doc.samples.data(), audio.data(), audio.size()), 0);

  // sox decodes the file on its own, and vector equality also requires the same length.
  EXPECT_EQ(testing::soxRaw(out), audio);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, GeneratorCli,
    ::testing::Values(
        CliCase{"StartValues", {}, generator::Settings{}},
        CliCase{"FunctionsAndAmplitudes",
                {"--function-left", "TRIANGLE", "--function-right", "square", "--freq-left", "440",
                 "--freq-right", "123.4", "--amp-left", "80", "--amp-right", "30", "--rate",
                 "48000", "--length", "2.5"},
                with([](generator::Settings& s) {
                  // Index 0 is the left channel and 1 the right. The option text, lowercase
                  // "square" included, goes in as typed.
                  s.functionBox = {"TRIANGLE", "square"};
                  s.freqDisplay[0] = "440";
                  s.freqDisplay[1] = "123.4";
                  s.amplitude = {"80", "30"};
                  s.sampRate = "48000";
                  s.duration = "2.5";
                })},
        CliCase{"SweepAndNoise",
                {"--format-left", "SWEEP", "--freq-left", "200", "--freq2-left", "2000",
                 "--function-right", "NOISE", "--rate", "22050", "--length", "3"},
                with([](generator::Settings& s) {
                  s.formatBox[0] = "SWEEP";
                  s.freqDisplay[0] = "200";
                  // freqDisplay slots 2 and 3 take the second frequencies, left and right, as the
                  // --freq2 options do.
                  s.freqDisplay[2] = "2000";
                  s.functionBox[1] = "NOISE";
                  s.sampRate = "22050";
                  s.duration = "3";
                })},
        CliCase{"AmplitudeModulation",
                {"--modulation", "AM", "--freq2-left", "15", "--freq2-right", "30", "--depth", "70",
                 "--rate", "8000", "--length", "1.5"},
                with([](generator::Settings& s) {
                  // formatBox slot 2 takes the modulation.
                  s.formatBox[2] = "AM";
                  s.freqDisplay[2] = "15";
                  s.freqDisplay[3] = "30";
                  s.depth = "70";
                  s.sampRate = "8000";
                  s.duration = "1.5";
                })},
        // 1.5 s at 11025 Hz is 16537.5 frames: the file holds the 16538 frames written.
        CliCase{"FrequencyModulationHalfFrame",
                {"--modulation", "fm", "--freq2-left", "12", "--freq2-right", "20", "--depth", "90",
                 "--rate", "11025", "--length", "1.5"},
                with([](generator::Settings& s) {
                  s.formatBox[2] = "fm";
                  s.freqDisplay[2] = "12";
                  s.freqDisplay[3] = "20";
                  s.depth = "90";
                  s.sampRate = "11025";
                  s.duration = "1.5";
                })}),
    [](const ::testing::TestParamInfo<CliCase>& info) { return std::string(info.param.name); });

// A setting outside the range its option documents is a usage error, refused on its text before
// Create runs: exit 2, the option and the text on the first line, no file.
struct Refusal {
  std::vector<std::string> args;
  const char* firstLine;
};

TEST(GeneratorCliRefusal, OutOfRangeSettingsAreUsageErrors) {
  // Each value lies just past its range, as with 9.99 and 9.4 below the lower frequency bound of
  // 10, or is not a number at all.
  for (const Refusal& r :
       {Refusal{{"--rate", "500"}, "--rate: 500 is outside 1000 to 192000"},
        Refusal{{"--rate", "nan"}, "--rate: \"nan\" is not a number"},
        Refusal{{"--freq-left", "abc"}, "--freq-left: \"abc\" is not a number"},
        Refusal{{"--freq-right", "9.99"}, "--freq-right: 9.99 is outside 10 to 30000"},
        Refusal{{"--freq2-left", "9.4"}, "--freq2-left: 9.4 is outside 10 to 30000"},
        Refusal{{"--length", "0.5"}, "--length: 0.5 is outside 1 to 600"},
        Refusal{{"--depth", "inf"}, "--depth: \"inf\" is not a number"}}) {
    ScratchDir dir;
    const std::string out = dir.path("out.wav").string();
    std::vector<std::string> args = {"generate", out};
    args.insert(args.end(), r.args.begin(), r.args.end());
    std::string err;
    EXPECT_EQ(runCli(args, dir, err), 2) << r.firstLine;
    // find returns npos when there is no newline, and substr then keeps the whole text.
    EXPECT_EQ(err.substr(0, err.find('\n')), r.firstLine);
    // A refused run must leave no output file behind.
    EXPECT_FALSE(std::filesystem::exists(out)) << r.firstLine;
  }
}

}  // namespace
}  // namespace kelvora::generator
