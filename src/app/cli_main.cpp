// kelvora-cli: the editor's commands without a window, one sub-command each.
// Failures print the message the editor would show and exit with status 1; a command line that
// does not parse exits with status 2.

#include <signal.h>
#include <sys/stat.h>
#include <CLI/CLI.hpp>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "audio/effects.h"
#include "audio/player.h"
#include "audio/recorder.h"
#include "core/app_state.h"
#include "core/document.h"
#include "core/numeric.h"
#include "core/version.h"
#include "dsp/amplitude.h"
#include "dsp/cipher.h"
#include "dsp/conversion.h"
#include "dsp/echo.h"
#include "dsp/stretch.h"
#include "edit/engine.h"
#include "edit/undo.h"
#include "fileio/atomic_file.h"
#include "fileio/commands.h"
#include "fileio/properties.h"
#include "fileio/wav_reader.h"
#include "fileio/writers.h"
#include "generator/create.h"
#include "generator/settings.h"
#include "mixer/mixer.h"
#include "platform/console_prompts.h"
#include "platform/event_loop.h"
#include "platform/folders.h"
#include "platform/gstreamer/gst_media_layer.h"
#include "platform/media_layer.h"
#include "platform/portaudio/portaudio_device.h"
#include "platform/random.h"
#include "playlist/engine_player.h"
#include "playlist/list_file.h"
#include "playlist/playlist.h"
#include "scope/selection.h"

namespace {

using namespace kelvora;

constexpr const char* kOnlyWavAif = "kelvora-cli reads WAV and AIF files only.";
constexpr int kUsageError = 2;
constexpr const char* kExitStatus =
    "Exit status: 0 done; 1 refused or failed (the editor's message on stderr, then the reason); "
    "2 usage error, said before anything runs: also a number that is NaN, infinite or outside "
    "its option's range, and a file to write whose name does not end in a WAV or AIF extension.";
constexpr const char* kNoMemoryToPlay = "There is not enough memory for the sound buffers.";
constexpr const char* kNothingToMix = "There is nothing to mix.";
constexpr const char* kLoopNotStarted = "Play Loop did not start.";
constexpr const char* kWritesWavAif =
    "kelvora-cli writes WAV and AIF files only: the name must end in .wav, .wave, .aif, .aiff or "
    ".aifc.";
// The longest time in ms a region may start at or last: over eleven days.
constexpr double kMaxMs = 1e9;

// The one check of every numeric option, run on its text before CLI11 converts it: a number
// within the range the option's help gives, so that NaN, infinities, "" and "1e999" are usage
// errors and never a value converted out of its type's range.
CLI::Validator numberIn(double low, double high, bool whole = false) {
  return CLI::Validator(
      [=](std::string& text) {
        std::string why;
        return numberWithin(text, low, high, why, whole) ? std::string() : why;
      },
      "");
}

// The reason of a failure goes on the line under the editor's message.
void printReason(const std::string& reason) {
  if (!reason.empty()) std::cerr << reason << '\n';
}

// Open's outcome, with what made it fail printed under the editor's message.
fileio::OpenOutcome reported(fileio::OpenOutcome outcome) {
  if (outcome.result == fileio::OpenResult::NotDecoded) std::cerr << kOnlyWavAif << '\n';
  printReason(outcome.reason);
  return outcome;
}

// Opens `path` as the editor's Open does when a path is handed to it. An empty name, which
// would make Open ask through its dialog, is a file that is not there.
fileio::OpenOutcome openFile(AppState& state, platform::Services& services,
                             const std::string& path) {
  if (path.empty()) {
    services.prompts.message(fileio::kNotValidWav);
    return reported({fileio::OpenResult::Failed, fileio::kNoFileName, {}});
  }
  state.doc.pendingPath = path;
  return reported(fileio::open(state, services));
}

bool openDocument(AppState& state, platform::Services& services, const std::string& path) {
  return openFile(state, services, path).result == fileio::OpenResult::Loaded;
}

// Saves as the editor's Save does once the name is known.
bool saveDocument(AppState& state, platform::Services& services, const std::string& out) {
  const auto outcome = fileio::saveTo(state, services, out);
  printReason(outcome.reason);
  return outcome.written;
}

// The file a command writes, checked before anything runs, so that no work (a recording above
// all) is done for a file that cannot be written: a device, a pipe or another file Save would
// refuse is refused as Save refuses it (status 1); a name that Save would change to write it
// ("out.mp3" to "out.mp3.wav") is a usage error. The window's Save keeps its rule.
int outputRefused(platform::Services& services, const std::string& out) {
  if (const std::string problem = fileio::targetProblem(out); !problem.empty()) {
    services.prompts.message(fileio::notSavedMessage(out), platform::Buttons::Ok,
                             platform::Icon::Critical);
    printReason(problem);
    return 1;
  }
  if (fileio::savePathFor(out) != out) {
    std::cerr << out << ": " << kWritesWavAif << '\n';
    return kUsageError;
  }
  return 0;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The header and chunks only: what Open would show, without reading the samples.
int info(AppState& state, platform::Services& services, const std::string& path) {
  const auto outcome = path.empty() ? openFile(state, services, path)
                                    : reported(fileio::inspect(state, services, path));
  if (outcome.result != fileio::OpenResult::Loaded) return 1;
  std::cout << fileio::describeDocument(state);
  return 0;
}

// Every loss is said on standard error; replacing the input itself with less needs --force.
int copy(AppState& state, platform::Services& services, const std::string& in,
         const std::string& out, bool force) {
  const auto opened = openFile(state, services, in);
  if (opened.result != fileio::OpenResult::Loaded) return 1;
  const auto losses = fileio::saveLosses(state.doc, opened.held, out);
  if (!losses.empty() && !force && sameFile(in, fileio::savePathFor(out))) {
    std::cerr << "The file " << in << " would be replaced by a copy that holds less.\n";
    for (const auto& loss : losses) std::cerr << loss << '\n';
    std::cerr << "Use --force to replace it all the same.\n";
    return 1;
  }
  if (!saveDocument(state, services, out)) return 1;
  for (const auto& loss : losses)
    std::cerr << "Warning: " << fileio::savePathFor(out) << " holds less than " << in << ": "
              << loss << '\n';
  return 0;
}

// Create with the given settings, then Save to `out`. A refused setting has printed its message.
int generate(AppState& state, platform::Services& services, const generator::Settings& settings,
             const std::string& out) {
  generator::Fields fields;
  platform::Random random;
  if (generator::create(state, services, settings, fields, random) !=
      generator::CreateResult::Created)
    return 1;
  return saveDocument(state, services, out) ? 0 : 1;
}

// The --fx options in the window's chain order, each effect at most once; empty with the
// message printed on a usage error.
std::optional<std::vector<audio::EffectSpec>> parseEffects(const std::vector<std::string>& texts) {
  std::vector<audio::EffectSpec> specs;
  for (const auto& text : texts) {
    std::string error;
    auto spec = audio::parseEffectSpec(text, error);
    if (!spec) {
      std::cerr << "--fx " << text << ": " << error << '\n';
      return std::nullopt;
    }
    for (const auto& other : specs)
      if (other.effect == spec->effect) {
        std::cerr << "--fx " << text << ": the effect is already in the chain.\n";
        return std::nullopt;
      }
    specs.push_back(*spec);
  }
  return specs;
}

// Open, the effects over the whole audio, Save to `out`; a refused effect writes nothing. The
// effects hold memory in proportion to the rate, so a rate Save cannot write is refused before.
int render(AppState& state, platform::Services& services, const std::string& in,
           const std::string& out, const std::vector<audio::EffectSpec>& specs) {
  if (!openDocument(state, services, in)) return 1;
  if (const std::string problem = fileio::sampleRateProblem(state.doc, fileKindOf(out));
      !problem.empty()) {
    services.prompts.message(fileio::notSavedMessage(out), platform::Buttons::Ok,
                             platform::Icon::Critical);
    printReason(problem);
    return 1;
  }
  if (const std::string error = audio::renderEffects(state.doc, specs); !error.empty()) {
    std::cerr << audio::kDirectXError << '\n' << error << '\n';
    return 1;
  }
  return saveDocument(state, services, out) ? 0 : 1;
}

struct PlayOptions {
  std::vector<audio::EffectSpec> effects;
  std::string path;
  double volume = 100;
  double balance = 0;
  bool loop = false;
  std::optional<double> startMs;
  std::optional<double> lengthMs;
  std::string cdDevice;
};

bool isMediaKind(const std::string& kind) {
  return kind == "mp3" || kind == "wma" || kind == "cda";
}

// SIGINT and SIGTERM end `play` from its first moment. Both are blocked in every thread and
// one watcher thread takes them: before the sound has started there is nothing to tidy, and the
// process ends at once as the signal's default action ends it; once the sound plays, the command
// stops it, closes the device and then ends the same way (a second signal does not wait). The
// shell so sees the status a user expects of an interrupted program (130 or 143).
class StopSignals {
 public:
  StopSignals() : shared_(std::make_shared<Shared>()) {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, nullptr);
    // The process ends with the thread still waiting; it holds its own share of the state.
    std::thread([shared = shared_, set = set_] {
      for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        std::lock_guard lock(shared->mutex);
        if (!shared->tidying || shared->signal != 0) endAs(signal);
        shared->signal = signal;
        shared->raised.notify_all();
      }
    }).detach();
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // From here a signal waits for the command to stop the sound.
  void tidyFromNow() {
    std::lock_guard lock(shared_->mutex);
    shared_->tidying = true;
  }
  // Waits up to `ms` for a signal; the signal's number, or 0.
  int wait(int ms) {
    std::unique_lock lock(shared_->mutex);
    shared_->raised.wait_for(lock, std::chrono::milliseconds(ms),
                             [this] { return shared_->signal != 0; });
    return shared_->signal;
  }
  // Ends the process as `signal` does by default (after the command has tidied up).
  [[noreturn]] static void endAs(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    std::_Exit(128 + signal);  // not reached
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable raised;
    bool tidying = false;
    int signal = 0;
  };
  sigset_t set_{};
  std::shared_ptr<Shared> shared_;
};

// The event loop of the commands that write a file. There is nothing to repaint: a yield is where
// Ctrl-C and SIGTERM take effect. The commands yield between the steps of their work and a save
// yields once its file is written, before the file takes the place of OUT; a yield after a stop
// signal removes what the run made for itself (its undo file, a named temporary of the save) and
// ends the process as the signal ends it (status 130 or 143), so OUT stays as it was. (A signal
// that comes while the file is being put in place is seen at the next yield, with OUT complete.)
// StopSignals takes the signals in a thread of its own, so no handler and no shared flag of the
// process's are needed.
class StoppingLoop final : public platform::EventLoop {
 public:
  StoppingLoop(StopSignals& signals, std::function<void()> tidy)
      : signals_(signals), tidy_(std::move(tidy)) {
    signals_.tidyFromNow();
  }
  void yield() override {
    const int signal = signals_.wait(0);
    if (signal == 0) return;
    tidy_();
    StopSignals::endAs(signal);
  }

 private:
  StopSignals& signals_;
  std::function<void()> tidy_;
};

// Why Play Loop made no sound, which the window leaves unsaid: it loops the region asked for,
// which must hold audio, or the whole audio.
std::string loopProblem(const Document& doc, const PlayOptions& options) {
  if (doc.audioBytes == 0) return "The file holds no audio";
  const double audioMs =
      static_cast<double>(doc.audioBytes) / doc.bytesPerFrame() / doc.sampleRate * 1000;
  // A region is looped only for its length; without one it is empty.
  if ((options.startMs || options.lengthMs) && options.lengthMs.value_or(0) == 0)
    return "The region to loop is empty: --length-ms gives its length";
  const double start = options.startMs.value_or(0);
  const double end = start + options.lengthMs.value_or(0);
  if (end > audioMs || start >= audioMs)
    return "The region from " + formatNumber(start) + " ms to " + formatNumber(end) +
           " ms is not within the audio's " + formatNumber(audioMs) + " ms";
  return "The sound device did not take the sound buffer";
}

// Play through the editor's engine and sound device until the sound ends (or Ctrl-C). Returns
// the exit status, or the number of the signal that stopped play.
struct PlayOutcome {
  int status = 0;
  int signal = 0;
};

PlayOutcome play(AppState& state, platform::Services& services, const PlayOptions& options,
                 StopSignals& signals) {
  // MP3, WMA and CD tracks play through the media layer; WAV and AIF through the sound device.
  auto mediaOptions = platform::mediaOptionsFromEnvironment();
  if (!options.cdDevice.empty()) mediaOptions.cdDevice = options.cdDevice;
  platform::GstMediaLayer media(mediaOptions);
  const bool viaMedia = isMediaKind(fileKindOf(options.path));
  if (viaMedia) {
    services.media = &media;
    state.doc.pendingPath = options.path;
    const auto opened = fileio::open(state, services);
    printReason(opened.reason);
    if (opened.result != fileio::OpenResult::NotDecoded) return {1};
    if (options.loop) {
      std::cerr << "Media files cannot be looped.\n";
      return {1};
    }
  } else if (!openDocument(state, services, options.path)) {
    return {1};
  }
  for (const auto& spec : options.effects) audio::setEffectTexts(state.effects, spec);
  std::unique_ptr<platform::SoundDevice> device;
  try {
    device = platform::openSoundDevice();
  } catch (const std::bad_alloc&) {
    std::cerr << kNoMemoryToPlay << '\n';
    return {1};
  } catch (const std::system_error& e) {  // its threads could not start
    std::cerr << platform::kNoSoundDevice << '\n' << e.what() << '\n';
    return {1};
  }
  audio::Player player(*device, media);
  scope::ScopeState scope;
  player.setVolume(state, options.volume);
  player.setBalance(state, options.balance);
  // There is no window: a view of at least two seconds keeps the position timer running (the
  // timer is what ends a region).
  state.view.spanMs = std::max<std::int64_t>(state.view.spanMs, 2000);
  if (options.startMs || options.lengthMs)
    audio::markPlayRegion(state, options.startMs.value_or(0), options.lengthMs);
  signals.tidyFromNow();
  if (options.loop) {
    player.playLoop(state, services);
    if (!player.sounding()) {
      if (player.playBuffer()) return {0};
      std::cerr << kLoopNotStarted << '\n';
      printReason(loopProblem(state.doc, options));
      return {1};
    }
  } else if (!player.play(state, scope, services)) {
    return {1};
  }

  const Playback& pb = state.playback;
  // The media layer plays on to its own end, after the position timer has stopped.
  while ((pb.timerOn && !viaMedia) || player.sounding() || (viaMedia && media.active())) {
    if (const int signal = signals.wait(pb.timerIntervalMs)) {
      player.stop(state, services);
      media.releaseAll();
      return {0, signal};
    }
    if (pb.timerOn) player.tick(state, scope, services);
  }
  media.releaseAll();
  return {0};
}

// A CD track plays on into the disc's next one, and a window's user presses Next to leave it;
// without a window the entry ends where its own track ends, or with the disc.
class CliTracks final : public playlist::EngineTrackPlayer {
 public:
  template <typename... Args>
  CliTracks(const AppState& state, platform::GstMediaLayer& media, Args&&... args)
      : EngineTrackPlayer(std::forward<Args>(args)...), state_(state), media_(media) {}

  bool play() override {
    track_ = state_.playback.trackNumber;
    return EngineTrackPlayer::play();
  }
  bool playing() override {
    if (state_.doc.fileKind != "cda") return EngineTrackPlayer::playing();
    return state_.playback.timerOn && media_.active() && state_.playback.trackNumber == track_;
  }

 private:
  const AppState& state_;
  platform::GstMediaLayer& media_;
  int track_ = 0;
};

// Plays a list through as the panel's Start Playing does, saying each entry as it starts; an
// entry that is not there is said and skipped. Returns as play does.
PlayOutcome playList(AppState& state, platform::Services& services, const std::string& path,
                     StopSignals& signals) {
  // The list is read before any device opens; one that is not read is said, with why.
  state.doc.pendingPath = path;
  if (!playlist::openList(state, services)) return {1};
  platform::GstMediaLayer media(platform::mediaOptionsFromEnvironment());
  services.media = &media;
  std::unique_ptr<platform::SoundDevice> device;
  try {
    device = platform::openSoundDevice();
  } catch (const std::bad_alloc&) {
    std::cerr << kNoMemoryToPlay << '\n';
    return {1};
  } catch (const std::system_error& e) {
    std::cerr << platform::kNoSoundDevice << '\n' << e.what() << '\n';
    return {1};
  }
  audio::Player player(*device, media);
  scope::ScopeState scope;
  services.stopPlayback = [&] { player.stop(state, services); };
  signals.tidyFromNow();
  int stoppedBy = 0;
  CliTracks tracks(
      state, media, state, scope, services, player,
      [&] {
        if (const int signal = signals.wait(state.playback.timerIntervalMs)) {
          stoppedBy = signal;
          playlist::stopPlaying(state);
          player.stop(state, services);
          return;
        }
        if (state.playback.timerOn) player.tick(state, scope, services);
      },
      [](int row, const std::string& entry) {
        std::cout << "Playing " << row << ": " << entry << std::endl;
      });
  playlist::startPlaying(state, services, tracks);
  player.stop(state, services);
  media.releaseAll();
  return {0, stoppedBy};
}

// One step of `edit`: a marking, a palette word or "undo".
struct EditStep {
  std::string word;  // "mark", a palette word or "undo"
  double startMs = 0;
  double lengthMs = 0;
  scope::Marked channels = scope::Marked::Both;
};

bool parseMs(std::string_view text, double& ms) {
  std::string why;
  const auto value = numberWithin(text, 0, kMaxMs, why);
  if (value) ms = *value;
  return value.has_value();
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

// The run's own undo file, removed when the run ends.
struct BatchUndoFile {
  std::filesystem::path path;
  explicit BatchUndoFile(const std::filesystem::path& folder)
      : path(edit::batchUndoFilePath(folder, ::getpid())) {}
  ~BatchUndoFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

// Opens IN, runs the steps through the edit engine one after another with undo on, then saves to
// OUT. A refused paste or an undo that cannot be made ends the run before anything is written.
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
      const bool snapshotFailed = state.undo.failureReported;
      const edit::UndoResult result = edit::undo(state, services);
      if (result == edit::UndoResult::Failed) return 1;
      if (result == edit::UndoResult::NothingToDo) {
        std::cerr << "Nothing was undone.\n"
                  << (snapshotFailed ? "The undo data of the step before could not be written.\n"
                                     : "No step before it can be undone.\n");
        return 1;
      }
    } else {
      state.sel.editCommand = step.word;
      const edit::EditOutcome outcome = edit::runEditCommand(state, services);
      if (outcome == edit::EditOutcome::Refused) return 1;
      if (outcome == edit::EditOutcome::Failed) {
        std::cerr << "The " << step.word << " step could not get the memory it needs.\n";
        return 1;
      }
      if (outcome == edit::EditOutcome::BufferEmpty) {
        std::cerr << "Nothing to paste: the copy buffer is empty.\n";
        return 1;
      }
    }
  }
  return saveDocument(state, services, out) ? 0 : 1;
}

// One conversion of the panel's six; the text after --rate goes to the rate box as typed.
struct ConvertOptions {
  std::string in, out;
  std::optional<std::string> rate;
  bool mono = false, stereo = false, swap = false, reverse = false, invert = false;
  std::optional<int> bits;
};

// The panel's option for the request, or nothing (said on stderr) when the document is already
// in the format asked for: the channel and bit options convert either way.
std::optional<Conversion> conversionFor(const Document& doc, const ConvertOptions& o) {
  if (o.mono || o.stereo) {
    if (doc.channels == (o.stereo ? 2 : 1)) {
      std::cerr << "The waveform is already " << (o.stereo ? "stereo" : "mono") << ".\n";
      return std::nullopt;
    }
    return Conversion::Channels;
  }
  if (o.bits) {
    if (doc.bitsPerSample == *o.bits) {
      std::cerr << "The waveform is already " << *o.bits << " bit.\n";
      return std::nullopt;
    }
    return Conversion::Bits;
  }
  if (o.rate) return Conversion::Rate;
  if (o.swap) return Conversion::Swap;
  if (o.reverse) return Conversion::Reverse;
  return Conversion::Invert;
}

// Open, the conversion panel's Apply with the one option ticked, Save; a refused setting writes
// nothing.
int convert(AppState& state, platform::Services& services, const ConvertOptions& o) {
  if (!openDocument(state, services, o.in)) return 1;
  const auto option = conversionFor(state.doc, o);
  if (!option) return 1;
  state.conversion.ticked = option;
  if (o.rate) state.conversion.convertRate = *o.rate;
  if (dsp::applyConversion(state, services) == dsp::ConversionResult::Refused) {
    printReason(state.doc.bitsPerSample == 8 ? "Convert it to 16 bit first (--bits 16)."
                                             : "The rate must be a whole number of Hz from " +
                                                   std::to_string(dsp::kMinRate) + " to " +
                                                   std::to_string(dsp::kMaxRate) + ".");
    return 1;
  }
  return saveDocument(state, services, o.out) ? 0 : 1;
}

struct EchoOptions {
  std::string in, out;
  double amp = 0;
  double dist = 0;
  bool cross = false, backwards = false;
};

// Open, the echo panel's Apply, Save. Only 16-bit stereo is echoed: the window's offer to
// convert is answered No here, so the user converts first and knows it.
int echo(AppState& state, platform::Services& services, const EchoOptions& o) {
  if (!openDocument(state, services, o.in)) return 1;
  state.echo.echoAmp = dsp::limitEchoValue(dsp::EchoKnob::Amplitude, o.amp);
  state.echo.echoDist = dsp::limitEchoValue(dsp::EchoKnob::Distance, o.dist);
  state.echo.echoCross = o.cross;
  state.echo.echoBack = o.backwards;
  if (dsp::applyEcho(state, services) != dsp::EchoResult::Done) {
    printReason("Convert it first (convert --stereo, convert --bits 16).");
    return 1;
  }
  return saveDocument(state, services, o.out) ? 0 : 1;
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
  platform::NoSoundDevice noOutput;
  platform::NullMediaLayer noMedia;
  audio::Player player(noOutput, noMedia);
  audio::Recorder recorder(*capture, player);
  scope::ScopeState scope;
  recorder.panel().sampleRate = std::to_string(options.rate);
  recorder.panel().stereo = !options.mono;
  signals.tidyFromNow();
  if (!recorder.start(state, scope, services)) return 1;
  const auto wanted = static_cast<std::int64_t>(std::ceil(options.seconds * options.rate));
  int signal = 0;
  while (recorder.capturedFrames() < wanted && signal == 0) signal = signals.wait(20);
  recorder.stop(state, scope, services, wanted);
  if (options.bits == 8) {
    state.conversion.ticked = Conversion::Bits;
    dsp::applyConversion(state, services);
  }
  if (!saveDocument(state, services, options.out)) return 1;
  if (signal != 0) StopSignals::endAs(signal);
  return 0;
}

// Processing commands: open IN, run the command as its panel does (undo is off), save OUT. A
// refused command has printed the panel's message and writes nothing.
int amplifyFile(AppState& state, platform::Services& services, const std::string& in,
                const std::string& out, const dsp::AmpSettings& settings) {
  if (!openDocument(state, services, in)) return 1;
  dsp::applyAmplitude(state, services, settings);
  return saveDocument(state, services, out) ? 0 : 1;
}

int stretchFile(AppState& state, platform::Services& services, const std::string& in,
                const std::string& out, float value) {
  if (!openDocument(state, services, in)) return 1;
  const dsp::StretchResult result = dsp::stretchBy(state, services, value);
  if (result == dsp::StretchResult::NotWav || result == dsp::StretchResult::Not16Bit) return 1;
  return saveDocument(state, services, out) ? 0 : 1;
}

// The cipher's input box answered with the number given on the command line; every other prompt
// goes to the console as before.
class CipherAnswer final : public platform::Prompts {
 public:
  CipherAnswer(platform::Prompts& console, std::string cipher)
      : console_(console), cipher_(std::move(cipher)) {}
  platform::Answer message(const std::string& text, platform::Buttons buttons, platform::Icon icon,
                           const std::string& title) override {
    return console_.message(text, buttons, icon, title);
  }
  std::optional<std::string> input(const std::string&, const std::string&,
                                   const std::string&) override {
    return cipher_;
  }
  std::optional<std::string> openFile(platform::FileDialog&) override { return std::nullopt; }
  std::optional<std::string> saveFile(platform::FileDialog&) override { return std::nullopt; }

 private:
  platform::Prompts& console_;
  std::string cipher_;
};

int cipherFile(AppState& state, platform::Services& services, const std::string& in,
               const std::string& out, const std::string& cipher, bool encrypting) {
  if (!openDocument(state, services, in)) return 1;
  CipherAnswer prompts(services.prompts, cipher);
  platform::Services asked{prompts, services.loop, services.stopPlayback, services.media};
  platform::Random random;
  const dsp::CipherResult result =
      encrypting ? dsp::encrypt(state, asked, random) : dsp::decrypt(state, asked, random);
  if (result != dsp::CipherResult::Done) return 1;
  return saveDocument(state, services, out) ? 0 : 1;
}

}  // namespace

// Track K's levels from "K:L:R" (K 1..16, L and R knob values); nothing when it does not parse.
struct TrackLevel {
  int track = 0;
  double left = 0;
  double right = 0;
};

// Empty, with `why` saying what is wrong, when the text is not K:L:R in those ranges.
std::optional<TrackLevel> parseTrackLevel(const std::string& text, std::string& why) {
  TrackLevel t;
  const auto colon1 = text.find(':');
  const auto colon2 = colon1 == std::string::npos ? colon1 : text.find(':', colon1 + 1);
  if (colon2 == std::string::npos) {
    why = "not K:L:R: " + text;
    return std::nullopt;
  }
  const std::string_view k(text.data(), colon1);
  const std::string l = text.substr(colon1 + 1, colon2 - colon1 - 1);
  const std::string r = text.substr(colon2 + 1);
  const auto track = numberWithin(k, 1, mixer::kTrackCount, why, true);
  const auto left = track ? numberWithin(l, 0, 100, why) : std::nullopt;
  const auto right = left ? numberWithin(r, 0, 100, why) : std::nullopt;
  if (!right) {
    why = "K:L:R " + text + ": " + why;
    return std::nullopt;
  }
  t.track = static_cast<int>(*track);
  t.left = *left;
  t.right = *right;
  return t;
}

// The mixer's Load for each input (track 1, 2, ...), the levels as knob drags, Mix, then Save.
int mixFiles(AppState& state, platform::Services& services, const std::string& out,
             const std::vector<std::string>& inputs, const std::vector<TrackLevel>& levels) {
  mixer::Tracks tracks;
  mixer::Controls controls;
  for (const TrackLevel& level : levels) {
    mixer::RowControls& row = controls[static_cast<std::size_t>(level.track - 1)];
    row.locked = false;
    if (level.track > static_cast<int>(inputs.size()) ||
        !mixer::dragKnob(controls, level.track - 1, mixer::Side::Left, level.left) ||
        !mixer::dragKnob(controls, level.track - 1, mixer::Side::Right, level.right)) {
      std::cerr << "--level " << level.track << ':' << level.left << ':' << level.right
                << ": no such track, or a level outside 0..100\n";
      return kUsageError;
    }
  }
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const auto loaded = mixer::loadTrackFrom(tracks, static_cast<int>(k), services, inputs[k]);
    printReason(loaded.reason);
    if (!loaded.loaded) return 1;
    controls[k].selected = true;
  }
  switch (mixer::mix(state, services, tracks, controls)) {
    case mixer::MixResult::Mixed:
      break;
    case mixer::MixResult::Refused:
      for (std::size_t k = 1; k < inputs.size(); ++k)
        if (tracks[static_cast<int>(k)].sampleRate != tracks[0].sampleRate) {
          printReason("Track " + std::to_string(k + 1) + " is " +
                      tracks[static_cast<int>(k)].rateText() + " Hz, track 1 " +
                      tracks[0].rateText() + " Hz");
          break;
        }
      return 1;
    case mixer::MixResult::NothingSelected:
      // The window mixes nothing without a word; here the run fails and says so.
      std::cerr << kNothingToMix << '\n';
      printReason(inputs.size() == 1 ? "The track holds no audio"
                                     : "None of the tracks holds any audio");
      return 1;
    case mixer::MixResult::OutOfMemory: {
      std::int64_t longest = 0;
      for (std::size_t k = 0; k < inputs.size(); ++k)
        longest = std::max(longest, tracks[static_cast<int>(k)].frames);
      printReason("The mix needs " + std::to_string(4 * longest) + " bytes");
      return 1;
    }
  }
  mixer::showMix(state);
  return saveDocument(state, services, out) ? 0 : 1;
}

int main(int argc, char** argv) {
  CLI::App app{"Kelvora audio editor, batch commands"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("kelvora-cli ") + kVersion,
                       "Print the version and exit");
  app.footer(kExitStatus);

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
  bool copyForce = false;
  copyCmd->add_flag("--force", copyForce,
                    "replace the input file itself even when the copy holds less (a lower bit "
                    "depth, fewer tags or chunks)");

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
        ->check(numberIn(10, 30000))
        ->capture_default_str();
    genCmd->add_option("--freq2-" + s, gen.freqDisplay[2 + k], "Freq2 (HZ), 10 to 30000")
        ->check(numberIn(10, 30000))
        ->capture_default_str();
    genCmd->add_option("--amp-" + s, gen.amplitude[k], "Amplitude, 0 to 100")
        ->check(numberIn(0, 100))
        ->capture_default_str();
  }
  genCmd->add_option("--modulation", gen.formatBox[2], "Modulation of SINE: CW, AM, FM or PSK")
      ->check(CLI::IsMember({"CW", "AM", "FM", "PSK"}, CLI::ignore_case))
      ->capture_default_str();
  genCmd->add_option("--depth", gen.depth, "Deviation/% Mod, 0 to 100")
      ->check(numberIn(0, 100))
      ->capture_default_str();
  genCmd->add_option("--rate", gen.sampRate, "Sample Rate (Hz), a whole number, 1000 to 192000")
      ->check(numberIn(1000, 192000, true))
      ->capture_default_str();
  genCmd->add_option("--length", gen.duration, "Length (Seconds), 1 to 600")
      ->check(numberIn(1, 600))
      ->capture_default_str();

  PlayOptions playOptions;
  auto* playCmd = app.add_subcommand(
      "play",
      "Play a WAV or AIF file through the sound device, or an MP3, WMA or CD track (trackNN.cda) "
      "through the media layer, until it ends (KELVORA_AUDIO=null plays to no sound card)");
  playCmd->add_option("file", playOptions.path, "WAV, AIF, MP3, WMA or trackNN.cda file")
      ->required();
  playCmd->add_option("--cd-device", playOptions.cdDevice,
                      "CD drive or disc image (.cue) of a CD track; default: KELVORA_CD_DEVICE "
                      "or the system's drive");
  playCmd->add_option("--volume", playOptions.volume, "Play Volume, 0 to 100")
      ->check(numberIn(0, 100))
      ->capture_default_str();
  playCmd->add_option("--balance", playOptions.balance, "Balance, -100 (left) to 100 (right)")
      ->check(numberIn(-100, 100))
      ->capture_default_str();
  playCmd->add_flag("--loop", playOptions.loop,
                    "Play Loop: over and over until Ctrl-C (Ctrl-C and SIGTERM end play at any "
                    "moment, with the signal's status)");
  std::vector<std::string> playFx;
  playCmd->add_option("--fx", playFx,
                      "effect NAME[:KEY=VALUE,...], repeatable; chained in the effects window's "
                      "order (see render --help)");
  playCmd
      ->add_option("--start-ms", playOptions.startMs,
                   "start of a region to play (ms), 0 to " + formatNumber(kMaxMs))
      ->check(numberIn(0, kMaxMs));
  playCmd
      ->add_option("--length-ms", playOptions.lengthMs,
                   "length of the region (ms), 0 to " + formatNumber(kMaxMs))
      ->check(numberIn(0, kMaxMs));

  std::string listPath;
  auto* listCmd = app.add_subcommand(
      "playlist",
      "Play the tracks of a play list (.plf) one after the other as Start Playing does, saying "
      "each as it starts; a track that is not there or cannot be opened is said and skipped");
  listCmd->add_option("file", listPath, "play list file, one track path per line")->required();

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
                   "mark=START_MS:LENGTH_MS[:left|right|both] (each 0 to 1000000000), copy, "
                   "cut, paste, pasteinsert, "
                   "pastemix, silence, fadein, fadeout, filter, zoom or undo")
      ->required()
      ->check(CLI::Validator(
          [](std::string& text) {
            return parseEditStep(text) ? std::string() : "not an edit step: " + text;
          },
          "STEP"));

  std::string renderIn, renderOut;
  std::vector<std::string> renderFx;
  auto* renderCmd = app.add_subcommand(
      "render", "Play a WAV or AIF file through effects into a file (no --fx: an exact copy)");
  renderCmd->add_option("in", renderIn, "WAV or AIF file to open")->required();
  renderCmd->add_option("out", renderOut, "file to write")->required();
  renderCmd->add_option("--fx", renderFx,
                        "effect NAME[:KEY=VALUE,...], repeatable; chained in the order below");
  renderCmd->footer("Effects in chain order, with each key's range (and its start value):\n" +
                    audio::effectSpecHelp() +
                    "waveform 1 is Sine, 0 Triangle; phase 0..4 is -180, -90, 0, 90, 180 "
                    "degrees.\nA value outside its range is a usage error (exit 2).");

  RecordOptions recordOptions;
  auto* recordCmd = app.add_subcommand(
      "record",
      "Record from the default sound input as Start and Stop Recording do and save the "
      "recording (WAV, or AIF by extension); KELVORA_AUDIO=null records silence");
  recordCmd->add_option("out", recordOptions.out, "file to write")->required();
  recordCmd
      ->add_option("--seconds", recordOptions.seconds, "seconds of audio to record, 0.05 to 36000")
      ->check(numberIn(0.05, 36000))
      ->capture_default_str();
  recordCmd->add_option("--rate", recordOptions.rate, "Sample Rate (Hz)")
      ->check(CLI::IsMember(audio::RecorderPanel::kRates))
      ->capture_default_str();
  recordCmd->add_flag("--mono", recordOptions.mono, "one channel (Record in Stereo unticked)");
  recordCmd->add_option("--bits", recordOptions.bits, "bits per sample of the saved file: 8 or 16")
      ->check(CLI::IsMember({8, 16}))
      ->capture_default_str();

  std::string mixOut;
  std::vector<std::string> mixIn, mixLevelTexts;
  auto* mixCmd = app.add_subcommand(
      "mix",
      "Mix 16-bit stereo WAV or AIF files of one sample rate as the 16 Track Mixer does and save "
      "the mix (WAV, or AIF by extension); an existing output file is replaced");
  mixCmd->add_option("out", mixOut, "file to write")->required();
  mixCmd->add_option("in", mixIn, "input files, tracks 1 to 16 in order")
      ->required()
      ->expected(1, mixer::kTrackCount);
  mixCmd
      ->add_option("--level", mixLevelTexts,
                   "K:L:R, repeatable: track K's left and right mix levels in percent, 0 to "
                   "100 (each 100 unless given)")
      ->check(CLI::Validator(
          [](std::string& text) {
            std::string why;
            return parseTrackLevel(text, why) ? std::string() : why;
          },
          "K:L:R"));
  ConvertOptions convertOptions;
  auto* convertCmd = app.add_subcommand(
      "convert",
      "Open a WAV or AIF file, convert it as the conversion panel's Apply does with one option "
      "ticked, then save it; a refused setting writes nothing");
  convertCmd->add_option("in", convertOptions.in, "WAV or AIF file to open")->required();
  convertCmd->add_option("out", convertOptions.out, "file to write")->required();
  auto* conversionChoice = convertCmd->add_option_group("conversion", "the one conversion");
  conversionChoice
      ->add_option("--rate", convertOptions.rate,
                   "Convert Sample Rate to R Hz (a whole number, 1000 to 192000)")
      ->check(numberIn(dsp::kMinRate, dsp::kMaxRate, true));
  conversionChoice->add_flag("--mono", convertOptions.mono, "Convert Stereo to Mono");
  conversionChoice->add_flag("--stereo", convertOptions.stereo, "Convert Mono to Stereo");
  conversionChoice->add_flag("--swap", convertOptions.swap, "Swap Channels");
  conversionChoice->add_flag("--reverse", convertOptions.reverse, "Reverse");
  conversionChoice->add_flag("--invert", convertOptions.invert, "Invert");
  conversionChoice->add_option("--bits", convertOptions.bits, "Convert to 8 or 16 bit")
      ->check(CLI::IsMember({8, 16}));
  conversionChoice->require_option(1);

  EchoOptions echoOptions;
  auto* echoCmd = app.add_subcommand(
      "echo",
      "Open a 16-bit stereo WAV or AIF file, add the echo panel's echo, then save it; undo is off");
  echoCmd->add_option("in", echoOptions.in, "WAV or AIF file to open")->required();
  echoCmd->add_option("out", echoOptions.out, "file to write")->required();
  echoCmd
      ->add_option("--amp", echoOptions.amp,
                   "Echo Amplitude in percent, 0 to " + std::to_string(dsp::kEchoAmpMax))
      ->required()
      ->check(numberIn(0, dsp::kEchoAmpMax));
  echoCmd
      ->add_option("--dist", echoOptions.dist,
                   "Echo Distance in feet, 0 to " + std::to_string(dsp::kEchoDistMax))
      ->required()
      ->check(numberIn(0, dsp::kEchoDistMax));
  echoCmd->add_flag("--cross", echoOptions.cross, "Echo across channels");
  echoCmd->add_flag("--backwards", echoOptions.backwards, "Backwards Echo");
  std::string ampIn, ampOut;
  dsp::AmpSettings amp;
  auto* ampCmd = app.add_subcommand(
      "amplify",
      "Open a WAV or AIF file, change its amplitude as the amplitude panel's Apply does, then "
      "save it");
  ampCmd->add_option("in", ampIn, "WAV or AIF file to open")->required();
  ampCmd->add_option("out", ampOut, "file to write")->required();
  ampCmd->add_option("--left", amp.left, "Left level, 0 to 100 (50 is unchanged, 100 doubles)")
      ->check(numberIn(0, 100, true))
      ->capture_default_str();
  ampCmd->add_option("--right", amp.right, "Right level, 0 to 100 (a mono 16-bit file uses --left)")
      ->check(numberIn(0, 100, true))
      ->capture_default_str();
  ampCmd->add_flag("--equalize", amp.equalize,
                   "scale each channel so its largest sample reaches full scale (levels ignored)");

  std::string stretchIn, stretchOut;
  float stretchValue = 0;
  auto* stretchCmd = app.add_subcommand(
      "stretch",
      "Open a 16-bit WAV file, make it play slower or faster as the stretch panel's Apply does "
      "(pitch and length change together), then save it");
  stretchCmd->add_option("in", stretchIn, "16-bit WAV file to open")->required();
  stretchCmd->add_option("out", stretchOut, "file to write")->required();
  stretchCmd
      ->add_option("--value", stretchValue,
                   "the stretch slider: -30 (slower) to 200 (faster), 0 unchanged; 51 halves the "
                   "length, -25.5 doubles it")
      ->required()
      ->check(numberIn(-30, 200));

  std::string cipherIn, cipherOut, cipherNumber;
  auto* encryptCmd = app.add_subcommand(
      "encrypt", "Open a 16-bit WAV or AIF file, scramble it with a cipher number, then save it");
  auto* decryptCmd = app.add_subcommand(
      "decrypt",
      "Open a WAV or AIF file, unscramble it with the number it was encrypted with, then save it");
  for (auto* cmd : {encryptCmd, decryptCmd}) {
    cmd->add_option("in", cipherIn, "WAV or AIF file to open")->required();
    cmd->add_option("out", cipherOut, "file to write")->required();
    // The window takes any number (its prompt asks for 1 to 16000000), so a file it scrambled
    // with 0 or 1.5 can be unscrambled here.
    cmd->add_option("--cipher", cipherNumber,
                    "the cipher number: any number, as the window's box takes it (its prompt asks "
                    "for 1 to 16000000); decrypt with the number the file was encrypted with")
        ->required()
        ->check(numberIn(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()));
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help arrives this way too and exits 0; every other status of CLI11's is a usage error.
    return app.exit(e) == 0 ? 0 : kUsageError;
  }

  // Every run removes the undo files that killed runs of the batch tool left behind.
  edit::removeStaleBatchUndoFiles(platform::dataFolder());

  // The file each writing command writes: checked before anything runs, and left as it was when
  // a stop signal ends the command. (Record is not stopped so: Ctrl-C ends its recording, which it
  // then saves.)
  const std::pair<const CLI::App*, const std::string*> outputs[] = {
      {copyCmd, &copyOut},
      {genCmd, &genOut},
      {renderCmd, &renderOut},
      {recordCmd, &recordOptions.out},
      {editCmd, &editOut},
      {mixCmd, &mixOut},
      {convertCmd, &convertOptions.out},
      {echoCmd, &echoOptions.out},
      {ampCmd, &ampOut},
      {stretchCmd, &stretchOut},
      {encryptCmd, &cipherOut},
      {decryptCmd, &cipherOut}};
  const std::string* out = nullptr;
  for (const auto& [cmd, path] : outputs)
    if (*cmd && cmd != recordCmd) out = path;

  AppState state;
  platform::ConsolePrompts prompts(std::cerr);
  platform::NoEventLoop noLoop;
  std::optional<StopSignals> stopSignals;
  std::optional<StoppingLoop> stoppingLoop;
  if (out != nullptr) {
    stopSignals.emplace();
    const std::string saveFolder = fileio::saveFolderFor(fileio::savePathFor(*out));
    const std::filesystem::path undoFile =
        edit::batchUndoFilePath(platform::dataFolder(), ::getpid());
    stoppingLoop.emplace(*stopSignals, [saveFolder, undoFile] {
      fileio::removeTemporaries(saveFolder, ::getpid());
      std::error_code ec;
      std::filesystem::remove(undoFile, ec);
    });
  }
  platform::EventLoop& loop = stoppingLoop ? static_cast<platform::EventLoop&>(*stoppingLoop)
                                           : static_cast<platform::EventLoop&>(noLoop);
  platform::Services services{prompts, loop};
  // The usage errors CLI11 does not see, then the file to be written, before anything runs.
  std::vector<audio::EffectSpec> effects;
  if (*renderCmd || *playCmd) {
    const auto specs = parseEffects(*renderCmd ? renderFx : playFx);
    if (!specs) return kUsageError;
    effects = *specs;
  }
  if (*recordCmd && !recordingFits(recordOptions)) return kUsageError;
  for (const auto& [cmd, out] : outputs)
    if (*cmd)
      if (const int status = outputRefused(services, *out)) return status;
  try {
    if (*infoCmd) return info(state, services, infoPath);
    if (*copyCmd) return copy(state, services, copyIn, copyOut, copyForce);
    if (*genCmd) return generate(state, services, gen, genOut);
    if (*renderCmd) return render(state, services, renderIn, renderOut, effects);
    if (*recordCmd) {
      StopSignals signals;
      return record(state, services, recordOptions, signals);
    }
    if (*playCmd) {
      playOptions.effects = effects;
      StopSignals signals;
      const PlayOutcome outcome = play(state, services, playOptions, signals);
      if (outcome.signal != 0) StopSignals::endAs(outcome.signal);
      return outcome.status;
    }
    if (*convertCmd) return convert(state, services, convertOptions);
    if (*echoCmd) return echo(state, services, echoOptions);
    if (*ampCmd) return amplifyFile(state, services, ampIn, ampOut, amp);
    if (*stretchCmd) return stretchFile(state, services, stretchIn, stretchOut, stretchValue);
    if (*encryptCmd) return cipherFile(state, services, cipherIn, cipherOut, cipherNumber, true);
    if (*decryptCmd) return cipherFile(state, services, cipherIn, cipherOut, cipherNumber, false);
    if (*listCmd) {
      StopSignals signals;
      const PlayOutcome outcome = playList(state, services, listPath, signals);
      if (outcome.signal != 0) StopSignals::endAs(outcome.signal);
      return outcome.status;
    }
    if (*editCmd) {
      std::vector<EditStep> steps;
      for (const std::string& text : editSteps) steps.push_back(*parseEditStep(text));
      return editFile(state, services, editIn, editOut, steps,
                      platform::locateFolders(argv[0]).data);
    }
    if (*mixCmd) {
      std::vector<TrackLevel> levels;
      std::string why;
      for (const std::string& text : mixLevelTexts) levels.push_back(*parseTrackLevel(text, why));
      return mixFiles(state, services, mixOut, mixIn, levels);
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 1;
}
