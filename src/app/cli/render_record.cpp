// render (a file played through effects into a file) and record (the default input into a file).

#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/open_save.h"
#include "app/cli/sound_commands.h"
#include "app/cli/stop_signals.h"
#include "app/cli/usage.h"
#include "app/cli/windowless_player.h"
#include "audio/recorder.h"
#include "core/numeric.h"
#include "dsp/conversion.h"
#include "fileio/writers.h"
#include "platform/portaudio/portaudio_device.h"

namespace kelvora::cli {

namespace {

// The input and output paths come from InOut; fx holds the --fx texts as typed and effects their
// parsed form, which parseEffects fills.
struct RenderOptions : InOut {
  std::vector<std::string> fx;
  std::vector<audio::EffectSpec> effects;
};

// The effects over the whole audio, between Open and Save; a refused effect writes nothing. The
// effects hold memory in proportion to the rate, so a rate Save cannot write is refused before.
bool render(AppState& state, platform::Services& services, const RenderOptions& options) {
  // The rate is checked against the kind of the output path before any effect runs, so a rate that
  // Save would refuse costs no effect memory; a non-empty problem is the refusal.
  if (const std::string problem = fileio::sampleRateProblem(state.doc, fileKindOf(options.out));
      !problem.empty()) {
    // The critical Save message comes first, then the reason on a line of its own.
    services.prompts.message(fileio::notSavedMessage(options.out), platform::Buttons::Ok,
                             platform::Icon::Critical);
    printReason(problem);
    return false;
  }
  // An empty string means the chain ran; otherwise the error is printed after the kDirectXError
  // line and render returns false.
  if (const std::string error = audio::renderEffects(state.doc, options.effects); !error.empty()) {
    std::cerr << audio::kDirectXError << '\n' << error << '\n';
    return false;
  }
  return true;
}

struct RecordOptions {
  std::string out;
  double seconds = 5;
  int rate = 44100;
  bool mono = false;
  int bits = 16;
};

// A recording cannot be made again: a file that could not hold it is a usage error before the
// recording starts, not a refusal of Save after it.
bool recordingFits(const RecordOptions& options) {
  // Only AIF output is restricted, and it must be 16-bit stereo: --mono or --bits 8 into a .aif
  // file is refused, while any other kind of output passes.
  if (fileKindOf(options.out) != "aif" || (!options.mono && options.bits == 16)) return true;
  std::cerr << fileio::kOnlyStereoAif << '\n'
            << "The recording would be " << options.bits << "-bit "
            << (options.mono ? "mono" : "stereo") << '\n';
  return false;
}

// Records from the default input as the recorder's Start and Stop Recording do, for `seconds`
// of captured audio (Ctrl-C ends it early), then saves as Save does.
int record(AppState& state, platform::Services& services, const RecordOptions& options,
           StopSignals& signals) {
  const auto capture = platform::openCaptureDevice();
  // Recording needs a player but plays nothing, so the player gets a silent output device and
  // media layer.
  platform::NoSoundDevice noOutput;
  platform::NullMediaLayer noMedia;
  WindowlessPlayer playing(noOutput, noMedia);
  audio::Recorder recorder(*capture, playing.player);
  // The panel's rate is text, so it is set as the digits of the chosen rate, e.g. "44100".
  recorder.panel().sampleRate = std::to_string(options.rate);
  recorder.panel().stereo = !options.mono;
  // From here a stop signal is stored instead of ending the process, so the loop below can stop
  // the recorder and save.
  signals.tidyFromNow();
  if (!recorder.start(state, services)) return 1;
  // Frames to capture, rounded up: 2.5 s at 44100 Hz is 110250 frames, and the 36000 s ceiling at
  // that rate is 1587600000, well within int64.
  const auto wanted = static_cast<std::int64_t>(std::ceil(options.seconds * options.rate));
  int signal = 0;
  while (recorder.capturedFrames() < wanted && signal == 0) signal = signals.wait(20);
  // Stop is given the frame count asked for, even when a signal ended the wait early.
  recorder.stop(state, services, wanted);
  // Only --bits 8 runs the Bits conversion on the recording before it is saved.
  if (options.bits == 8) {
    state.conversion.ticked = Conversion::Bits;
    dsp::applyConversion(state, services);
  }
  // Save comes before endAs, so an interrupted recording is still written; a failed save returns 1
  // even if a signal came.
  if (!saveDocument(state, services, options.out)) return 1;
  if (signal != 0) StopSignals::endAs(signal);
  return 0;
}

}  // namespace

// Cleared first, so a repeated call rebuilds specs instead of appending to them.
int parseEffects(const std::vector<std::string>& texts, std::vector<audio::EffectSpec>& specs) {
  specs.clear();
  for (const auto& text : texts) {
    std::string error;
    auto spec = audio::parseEffectSpec(text, error);
    if (!spec) {
      std::cerr << "--fx " << text << ": " << error << '\n';
      return kUsageError;
    }
    // Each parsed spec is checked against every earlier one, so the second of two --fx texts
    // naming the same effect is refused, even when their keys differ.
    for (const auto& other : specs)
      if (other.effect == spec->effect) {
        std::cerr << "--fx " << text << ": the effect is already in the chain.\n";
        return kUsageError;
      }
    specs.push_back(*spec);
  }
  return 0;
}

void addRender(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<RenderOptions>();
  auto* cmd = app.add_subcommand(
      "render", "Play a WAV or AIF file through effects into a file (no --fx: an exact copy)");
  addInOut(*cmd, *options);
  cmd->add_option("--fx", options->fx,
                  "effect NAME[:KEY=VALUE,...], repeatable; chained in the order below");
  // The footer is built once at registration from effectSpecHelp, followed by the fixed notes on
  // waveform and phase values.
  cmd->footer("Effects in chain order, with each key's range (and its start value):\n" +
              audio::effectSpecHelp() +
              "waveform 1 is Sine, 0 Triangle; phase 0..4 is -180, -90, 0, 90, 180 "
              "degrees.\nA value outside its range is a usage error (exit 2).");
  // The usage step is where effects is filled from fx; render reads only effects.
  commands.push_back({.app = cmd,
                      .out = &options->out,
                      .usage = [options] { return parseEffects(options->fx, options->effects); },
                      .run = openActSaveWith(options, render)});
}

void addRecord(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<RecordOptions>();
  auto* cmd = app.add_subcommand(
      "record",
      "Record from the default sound input as Start and Stop Recording do and save the "
      "recording (WAV, or AIF by extension); KELVORA_AUDIO=null records silence");
  cmd->add_option("out", options->out, "file to write")->required();
  cmd->add_option("--seconds", options->seconds, "seconds of audio to record, 0.05 to 36000")
      ->check(numberIn(0.05, 36000))
      ->capture_default_str();
  // Only the recorder panel's own rates are accepted, so the text set on the panel is always one
  // it offers.
  cmd->add_option("--rate", options->rate, "Sample Rate (Hz)")
      ->check(CLI::IsMember(audio::RecorderPanel::kRates))
      ->capture_default_str();
  cmd->add_flag("--mono", options->mono, "one channel (Record in Stereo unticked)");
  cmd->add_option("--bits", options->bits, "bits per sample of the saved file: 8 or 16")
      ->check(CLI::IsMember({8, 16}))
      ->capture_default_str();
  commands.push_back({.app = cmd,
                      .out = &options->out,
                      .savesWhenStopped = true,
                      .usage = [options] { return recordingFits(*options) ? 0 : kUsageError; },
                      .run =
                          [options](AppState& state, platform::Services& services) {
                            StopSignals signals;
                            return record(state, services, *options, signals);
                          }});
}

}  // namespace kelvora::cli
