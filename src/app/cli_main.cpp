// kelvora-cli: the editor's commands without a window, one sub-command each.
// Failures print the message the editor would show and exit with status 1.

#include <signal.h>
#include <CLI/CLI.hpp>

#include <unistd.h>
#include <algorithm>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "audio/player.h"
#include "core/app_state.h"
#include "core/document.h"
#include "core/numeric.h"
#include "edit/engine.h"
#include "edit/undo.h"
#include "fileio/commands.h"
#include "fileio/properties.h"
#include "generator/create.h"
#include "generator/settings.h"
#include "platform/console_prompts.h"
#include "platform/event_loop.h"
#include "platform/folders.h"
#include "platform/media_layer.h"
#include "platform/portaudio/portaudio_device.h"
#include "platform/random.h"
#include "scope/selection.h"

namespace {

using namespace kelvora;

constexpr const char* kOnlyWavAif = "kelvora-cli reads WAV and AIF files only.";

// Opens `path` as the editor's Open does when a path is handed to it.
bool openDocument(AppState& state, platform::Services& services, const std::string& path) {
  state.doc.pendingPath = path;
  const auto result = fileio::open(state, services);
  if (result == fileio::OpenResult::NotDecoded) std::cerr << kOnlyWavAif << '\n';
  return result == fileio::OpenResult::Loaded;
}

int info(AppState& state, platform::Services& services, const std::string& path) {
  if (!openDocument(state, services, path)) return 1;
  std::cout << fileio::describeDocument(state);
  return 0;
}

int copy(AppState& state, platform::Services& services, const std::string& in,
         const std::string& out) {
  if (!openDocument(state, services, in)) return 1;
  return fileio::saveTo(state, services, out) ? 0 : 1;
}

// Create with the given settings, then Save to `out`. A refused setting has printed its message.
int generate(AppState& state, platform::Services& services, const generator::Settings& settings,
             const std::string& out) {
  generator::Fields fields;
  platform::Random random;
  if (generator::create(state, services, settings, fields, random) !=
      generator::CreateResult::Created)
    return 1;
  return fileio::saveTo(state, services, out) ? 0 : 1;
}

struct PlayOptions {
  std::string path;
  double volume = 100;
  double balance = 0;
  bool loop = false;
  std::optional<double> startMs;
  std::optional<double> lengthMs;
};

// Play through the editor's engine and sound device until the sound ends (or Ctrl-C). A region
// is marked as a selection box over the whole-document view would mark it.
int play(AppState& state, platform::Services& services, const PlayOptions& options) {
  // Block Ctrl-C before the device starts its threads; the loop below waits for it instead.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  if (!openDocument(state, services, options.path)) return 1;
  const auto device = platform::openSoundDevice();
  platform::NullMediaLayer media;
  audio::Player player(*device, media);
  scope::ScopeState scope;
  player.playVolume = formatNumber(options.volume);
  player.balance = formatNumber(options.balance);
  // There is no window: the view is put where the region starts, a region's box covers it from
  // the view's left edge, and a view of at least two seconds keeps the position timer running
  // (the timer is what ends a region). Without a length the box is too narrow to end anything,
  // so play goes on to the end.
  state.view.spanMs = std::max<std::int64_t>(state.view.spanMs, 2000);
  if (options.startMs || options.lengthMs) {
    const auto frame =
        static_cast<std::int64_t>(options.startMs.value_or(0) * state.doc.sampleRate / 1000);
    state.view.viewStart = 2 * frame;  // the scope's unit: two per frame in every format
    state.view.spanMs =
        std::max<std::int64_t>(2000, static_cast<std::int64_t>(options.lengthMs.value_or(0)));
    state.sel.lBoxVisible = true;
    state.sel.boxLeft = 20;
    state.sel.boxWidth =
        options.lengthMs
            ? *options.lengthMs / static_cast<double>(state.view.spanMs) * audio::kViewTwips
            : 0;
  }
  if (options.loop) {
    player.playLoop(state, services);
  } else {
    player.play(state, scope, services);
  }
  if (!player.sounding()) return player.playBuffer() ? 0 : 1;

  while (player.timerOn() || player.sounding()) {
    const timespec interval{0, static_cast<long>(player.timerIntervalMs()) * 1'000'000};
    if (sigtimedwait(&stopSignals, nullptr, &interval) > 0) {
      player.stop(state, services);
      break;
    }
    if (player.timerOn()) player.tick(state, scope, services);
  }
  return 0;
}

// One step of `edit`: a marking, a palette word or "undo".
struct EditStep {
  std::string word;  // "mark", a palette word or "undo"
  double startMs = 0;
  double lengthMs = 0;
  scope::Marked channels = scope::Marked::Both;
};

bool parseMs(std::string_view text, double& ms) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
  return ec == std::errc() && end == text.data() + text.size() && ms >= 0 && ms < 1e12;
}

// "mark=START_MS:LENGTH_MS[:left|right|both]", a palette word or "undo"; nothing when the text is
// none of these.
std::optional<EditStep> parseEditStep(const std::string& text) {
  EditStep step;
  const std::string lower = toLower(text);
  if (lower == "undo" || edit::isEditWord(lower)) {
    step.word = lower;
    return step;
  }
  if (lower.rfind("mark=", 0) != 0) return std::nullopt;
  std::vector<std::string> parts;
  std::string rest = lower.substr(5);
  for (std::size_t colon; (colon = rest.find(':')) != std::string::npos;) {
    parts.push_back(rest.substr(0, colon));
    rest.erase(0, colon + 1);
  }
  parts.push_back(rest);
  if (parts.size() < 2 || parts.size() > 3 || !parseMs(parts[0], step.startMs) ||
      !parseMs(parts[1], step.lengthMs))
    return std::nullopt;
  if (parts.size() == 3) {
    if (parts[2] == "left")
      step.channels = scope::Marked::Left;
    else if (parts[2] == "right")
      step.channels = scope::Marked::Right;
    else if (parts[2] != "both")
      return std::nullopt;
  }
  step.word = "mark";
  return step;
}

// The run's own undo file in the data folder, so a batch edit never replaces the undo data of an
// editor window; removed when the run ends.
struct BatchUndoFile {
  std::filesystem::path path;
  explicit BatchUndoFile(const std::filesystem::path& folder)
      : path(folder / ("tempdata-cli-" + std::to_string(::getpid()) + ".txt")) {}
  ~BatchUndoFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

// Opens IN, runs the steps through the edit engine one after another with undo on, then saves to
// OUT. A refused paste or a failed undo ends the run before anything is written.
int editFile(AppState& state, platform::Services& services, const std::string& in,
             const std::string& out, const std::vector<EditStep>& steps,
             const std::filesystem::path& dataFolder) {
  if (!openDocument(state, services, in)) return 1;
  const BatchUndoFile undoFile(dataFolder);
  state.undo.undoEnabled = true;
  state.undo.undoFile = undoFile.path.string();
  for (const EditStep& step : steps) {
    if (step.word == "mark") {
      scope::markRange(state, step.startMs, step.lengthMs, step.channels);
    } else if (step.word == "undo") {
      if (edit::undo(state, services) == edit::UndoResult::Failed) return 1;
    } else {
      state.sel.editCommand = step.word;
      const edit::EditOutcome outcome = edit::runEditCommand(state, services);
      if (outcome == edit::EditOutcome::Refused) return 1;
      if (outcome == edit::EditOutcome::BufferEmpty) {
        std::cerr << "Nothing to paste: the copy buffer is empty.\n";
        return 1;
      }
    }
  }
  return fileio::saveTo(state, services, out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Kelvora audio editor, batch commands"};
  app.require_subcommand(1);

  std::string infoPath;
  auto* infoCmd =
      app.add_subcommand("info", "Print a WAV or AIF file's format, length, size and tags");
  infoCmd->add_option("file", infoPath, "WAV or AIF file")->required();

  std::string copyIn, copyOut;
  auto* copyCmd =
      app.add_subcommand("copy",
                         "Open a WAV or AIF file and save it again (WAV, or AIF by extension); "
                         "an existing output file is replaced");
  copyCmd->add_option("in", copyIn, "WAV or AIF file to open")->required();
  copyCmd->add_option("out", copyOut, "file to write")->required();

  // One option per generator control; the texts go to the same check the window's Create runs.
  generator::Settings gen;
  std::string genOut;
  auto* genCmd = app.add_subcommand(
      "generate",
      "Synthesise a 16-bit stereo waveform as the function generator's Create does and save it "
      "(WAV, or AIF by extension); an existing output file is replaced");
  genCmd->add_option("out", genOut, "file to write")->required();
  const auto functions =
      CLI::IsMember({"SINE", "SQUARE", "TRIANGLE", "NOISE", "SILENCE"}, CLI::ignore_case);
  const auto formats = CLI::IsMember({"CONT", "SWEEP"}, CLI::ignore_case);
  const char* side[2] = {"left", "right"};
  for (int k = 0; k < 2; ++k) {
    const std::string s = side[k];
    genCmd->add_option("--function-" + s, gen.functionBox[k], "Function (FunctionBox)")
        ->check(functions)
        ->capture_default_str();
    genCmd->add_option("--format-" + s, gen.formatBox[k], "Format (FormatBox): CONT or SWEEP")
        ->check(formats)
        ->capture_default_str();
    genCmd->add_option("--freq-" + s, gen.freqDisplay[k], "Freq (HZ), 10 to 30000")
        ->capture_default_str();
    genCmd->add_option("--freq2-" + s, gen.freqDisplay[2 + k], "Freq2 (HZ), 10 to 30000")
        ->capture_default_str();
    genCmd->add_option("--amp-" + s, gen.amplitude[k], "Amplitude, 0 to 100")
        ->check(CLI::Range(0, 100))
        ->capture_default_str();
  }
  genCmd->add_option("--modulation", gen.formatBox[2], "Modulation of SINE: CW, AM, FM or PSK")
      ->check(CLI::IsMember({"CW", "AM", "FM", "PSK"}, CLI::ignore_case))
      ->capture_default_str();
  genCmd->add_option("--depth", gen.depth, "Deviation/% Mod, 0 to 100")
      ->check(CLI::Range(0, 100))
      ->capture_default_str();
  genCmd->add_option("--rate", gen.sampRate, "Sample Rate (Hz), 1000 to 192000")
      ->capture_default_str();
  genCmd->add_option("--length", gen.duration, "Length (Seconds), 1 to 600")->capture_default_str();

  PlayOptions playOptions;
  auto* playCmd = app.add_subcommand(
      "play",
      "Play a WAV or AIF file through the sound device until it ends (KELVORA_AUDIO=null "
      "plays to no sound card)");
  playCmd->add_option("file", playOptions.path, "WAV or AIF file")->required();
  playCmd->add_option("--volume", playOptions.volume, "Play Volume, 0 to 100")
      ->check(CLI::Range(0.0, 100.0))
      ->capture_default_str();
  playCmd->add_option("--balance", playOptions.balance, "Balance, -100 (left) to 100 (right)")
      ->check(CLI::Range(-100.0, 100.0))
      ->capture_default_str();
  playCmd->add_flag("--loop", playOptions.loop, "Play Loop: over and over until Ctrl-C");
  playCmd->add_option("--start-ms", playOptions.startMs, "start of a region to play (ms)")
      ->check(CLI::NonNegativeNumber);
  playCmd->add_option("--length-ms", playOptions.lengthMs, "length of the region (ms)")
      ->check(CLI::NonNegativeNumber);

  std::string editIn, editOut;
  std::vector<std::string> editSteps;
  auto* editCmd = app.add_subcommand(
      "edit",
      "Open a WAV or AIF file, run edit steps on it as the Edit palette does (undo is on), then "
      "save it; a refused paste writes nothing");
  editCmd->add_option("in", editIn, "WAV or AIF file to open")->required();
  editCmd->add_option("out", editOut, "file to write")->required();
  editCmd
      ->add_option("steps", editSteps,
                   "mark=START_MS:LENGTH_MS[:left|right|both], copy, cut, paste, pasteinsert, "
                   "pastemix, silence, fadein, fadeout, filter, zoom or undo")
      ->required()
      ->check(CLI::Validator(
          [](std::string& text) {
            return parseEditStep(text) ? std::string() : "not an edit step: " + text;
          },
          "STEP"));

  CLI11_PARSE(app, argc, argv);

  AppState state;
  platform::ConsolePrompts prompts(std::cerr);
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
  try {
    if (*infoCmd) return info(state, services, infoPath);
    if (*copyCmd) return copy(state, services, copyIn, copyOut);
    if (*genCmd) return generate(state, services, gen, genOut);
    if (*playCmd) return play(state, services, playOptions);
    if (*editCmd) {
      std::vector<EditStep> steps;
      for (const std::string& text : editSteps) steps.push_back(*parseEditStep(text));
      return editFile(state, services, editIn, editOut, steps,
                      platform::locateFolders(argv[0]).data);
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 1;
}
