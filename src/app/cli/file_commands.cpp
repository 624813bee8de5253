// info, copy, generate, amplify and stretch.

#include "app/cli/file_commands.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/open_save.h"
#include "app/cli/usage.h"
#include "dsp/amplitude.h"
#include "dsp/stretch.h"
#include "fileio/commands.h"
#include "fileio/properties.h"
#include "generator/create.h"
#include "generator/settings.h"
#include "platform/random.h"

namespace kelvora::cli {

namespace {

// The header and chunks only: what Open would show, without reading the samples.
int info(AppState& state, platform::Services& services, const std::string& path) {
  // An empty path goes through openFile, so it fails as Open fails for a missing name. Any other
  // path is only inspected in editing mode, with its failure printed by reported.
  const auto outcome =
      path.empty() ? openFile(state, services, path)
                   : reported(fileio::inspect(state, services, path, fileio::OpenMode::ForEditing));
  // Any result but Loaded, a failed inspect included, exits 1 with nothing on stdout.
  if (outcome.result != fileio::OpenResult::Loaded) return 1;
  std::cout << fileio::describeDocument(state);
  return 0;
}

// Every loss is said on standard error; replacing the input itself with less needs --force.
int copy(AppState& state, platform::Services& services, const std::string& in,
         const std::string& out, bool force) {
  std::vector<std::string> losses;
  // losses is filled inside the act so that it is still at hand after the save for the warnings
  // below.
  const int status = openActSave(state, services, in, out, [&](const fileio::OpenOutcome& opened) {
    losses = fileio::saveLosses(state.doc, opened.held, out);
    // The copy goes ahead when nothing is lost, when --force is given, or when the written name is
    // another file. savePathFor(out) is compared because it is the name actually written. Example:
    // copy a.wav a.wav with a loss and no --force is refused, while copy a.wav b.wav with a loss
    // saves and warns.
    if (losses.empty() || force || !fileio::sameFile(in, fileio::savePathFor(out))) return true;
    std::cerr << "The file " << in << " would be replaced by a copy that holds less.\n";
    for (const auto& loss : losses) std::cerr << loss << '\n';
    std::cerr << "Use --force to replace it all the same.\n";
    return false;
  });
  // Warnings are printed only after a successful save; a refused copy has already listed its
  // losses above.
  if (status == 0)
    for (const auto& loss : losses)
      std::cerr << "Warning: " << fileio::savePathFor(out) << " holds less than " << in << ": "
                << loss << '\n';
  return status;
}

// Create with the given settings, then Save to `out`. A refused setting has printed its message.
int generate(AppState& state, platform::Services& services, const generator::Settings& settings,
             const std::string& out) {
  // Nothing is opened: create fills the document, and Save runs only when it reports Created.
  return actSave(state, services, out, [&] {
    generator::Fields fields;
    platform::Random random;
    return generator::create(state, services, settings, fields, random) ==
           generator::CreateResult::Created;
  });
}

}  // namespace

void addInfo(CLI::App& app, Commands& commands) {
  // The path is shared with the runner so the string CLI11 fills at parse time outlives addInfo.
  auto path = std::make_shared<std::string>();
  auto* cmd = app.add_subcommand("info", "Print a WAV or AIF file's format, length, size and tags");
  cmd->add_option("file", *path, "WAV or AIF file")->required();
  // No .out is set: info writes nothing, so runCommand makes no output check and sets up no stop
  // handling for it.
  commands.push_back({.app = cmd, .run = [path](AppState& state, platform::Services& services) {
                        return info(state, services, *path);
                      }});
}

void addCopy(CLI::App& app, Commands& commands) {
  // The local Options adds --force to IN and OUT; the shared_ptr keeps it alive inside the runner.
  struct Options : InOut {
    bool force = false;
  };
  auto options = std::make_shared<Options>();
  auto* cmd = app.add_subcommand("copy",
                                 "Open a WAV or AIF file and save it again (WAV, or AIF by "
                                 "extension); an existing output file is replaced");
  addInOut(*cmd, *options);
  // The flag changes the outcome only when the written name resolves to the input file itself.
  cmd->add_flag("--force", options->force,
                "replace the input file itself even when the copy holds less (a lower bit "
                "depth, fewer tags or chunks)");
  commands.push_back({.app = cmd,
                      .out = &options->out,
                      .run = [options](AppState& state, platform::Services& services) {
                        return copy(state, services, options->in, options->out, options->force);
                      }});
}

// One option per generator control; the texts go to the same check the window's Create runs.
void addGenerate(CLI::App& app, Commands& commands) {
  struct Options {
    generator::Settings settings;
    std::string out;
  };
  auto options = std::make_shared<Options>();
  // gen aliases the shared settings, so each option below writes straight into what generate later
  // reads.
  generator::Settings& gen = options->settings;
  auto* cmd = app.add_subcommand(
      "generate",
      "Synthesise a 16-bit stereo waveform as the function generator's Create does and save it "
      "(WAV, or AIF by extension); an existing output file is replaced");
  cmd->add_option("out", options->out, "file to write")->required();
  // Case is ignored, so "sine" is accepted for SINE.
  const auto functions =
      CLI::IsMember({"SINE", "SQUARE", "TRIANGLE", "NOISE", "SILENCE"}, CLI::ignore_case);
  const auto formats = CLI::IsMember({"CONT", "SWEEP"}, CLI::ignore_case);
  // Each per-channel option is registered once per side, with k 0 for left and 1 for right. So
  // --freq-left fills freqDisplay[0] and --freq2-right fills freqDisplay[3].
  const char* side[2] = {"left", "right"};
  for (int k = 0; k < 2; ++k) {
    const std::string s = side[k];
    cmd->add_option("--function-" + s, gen.functionBox[k], "Function (FunctionBox)")
        ->check(functions)
        ->capture_default_str();
    cmd->add_option("--format-" + s, gen.formatBox[k], "Format (FormatBox): CONT or SWEEP")
        ->check(formats)
        ->capture_default_str();
    cmd->add_option("--freq-" + s, gen.freqDisplay[k], "Freq (HZ), 10 to 30000")
        ->check(numberIn(10, 30000))
        ->capture_default_str();
    cmd->add_option("--freq2-" + s, gen.freqDisplay[2 + k], "Freq2 (HZ), 10 to 30000")
        ->check(numberIn(10, 30000))
        ->capture_default_str();
    cmd->add_option("--amp-" + s, gen.amplitude[k], "Amplitude, 0 to 100")
        ->check(numberIn(0, 100))
        ->capture_default_str();
  }
  // Modulation is the third formatBox entry, after the two per-channel formats.
  cmd->add_option("--modulation", gen.formatBox[2], "Modulation of SINE: CW, AM, FM or PSK")
      ->check(CLI::IsMember({"CW", "AM", "FM", "PSK"}, CLI::ignore_case))
      ->capture_default_str();
  cmd->add_option("--depth", gen.depth, "Deviation/% Mod, 0 to 100")
      ->check(numberIn(0, 100))
      ->capture_default_str();
  // The third argument true makes numberIn ask for a whole number, as the help text says.
  cmd->add_option("--rate", gen.sampRate, "Sample Rate (Hz), a whole number, 1000 to 192000")
      ->check(numberIn(1000, 192000, true))
      ->capture_default_str();
  cmd->add_option("--length", gen.duration, "Length (Seconds), 1 to 600")
      ->check(numberIn(1, 600))
      ->capture_default_str();
  commands.push_back({.app = cmd,
                      .out = &options->out,
                      .run = [options](AppState& state, platform::Services& services) {
                        return generate(state, services, options->settings, options->out);
                      }});
}

// Processing commands: open IN, run the command as its panel does (undo is off), save OUT. A
// refused command has printed the panel's message and writes nothing.
void addAmplify(CLI::App& app, Commands& commands) {
  struct Options : InOut {
    dsp::AmpSettings amp;
  };
  auto options = std::make_shared<Options>();
  auto* cmd = app.add_subcommand(
      "amplify",
      "Open a WAV or AIF file, change its amplitude as the amplitude panel's Apply does, then "
      "save it");
  addInOut(*cmd, *options);
  cmd->add_option("--left", options->amp.left,
                  "Left level, 0 to 100 (50 is unchanged, 100 doubles)")
      ->check(numberIn(0, 100, true))
      ->capture_default_str();
  cmd->add_option("--right", options->amp.right,
                  "Right level, 0 to 100 (a mono 16-bit file uses --left)")
      ->check(numberIn(0, 100, true))
      ->capture_default_str();
  cmd->add_flag("--equalize", options->amp.equalize,
                "scale each channel so its largest sample reaches full scale (levels ignored)");
  // openActSaveWith binds the shared options, so the act receives them as o once the file has
  // opened.
  commands.push_back(
      {.app = cmd,
       .out = &options->out,
       .run = openActSaveWith(options,
                              [](AppState& state, platform::Services& services, const Options& o) {
                                // applyAmplitude's result is not looked at; the act returns true,
                                // so Save follows every successful open.
                                dsp::applyAmplitude(state, services, o.amp);
                                return true;
                              })});
}

void addStretch(CLI::App& app, Commands& commands) {
  struct Options : InOut {
    float value = 0;
  };
  auto options = std::make_shared<Options>();
  auto* cmd = app.add_subcommand(
      "stretch",
      "Open a 16-bit WAV file, make it play slower or faster as the stretch panel's Apply does "
      "(pitch and length change together), then save it");
  addInOut(*cmd, *options, "16-bit WAV file to open");
  cmd->add_option("--value", options->value,
                  "the stretch slider: -30 (slower) to 200 (faster), 0 unchanged; 51 halves the "
                  "length, -25.5 doubles it")
      ->required()
      ->check(numberIn(-30, 200));
  commands.push_back(
      {.app = cmd,
       .out = &options->out,
       .run = openActSaveWith(options, [](AppState& state, platform::Services& services,
                                          const Options& o) {
         // Stretched and Unchanged both let Save run. OutOfMemory prints the memory reason, and
         // any other result refuses with no message from here.
         const dsp::StretchResult result = dsp::stretchBy(state, services, o.value);
         if (result == dsp::StretchResult::OutOfMemory) printReason(kNoMemoryReason);
         return result == dsp::StretchResult::Stretched || result == dsp::StretchResult::Unchanged;
       })});
}

}  // namespace kelvora::cli
