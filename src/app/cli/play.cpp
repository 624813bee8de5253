// play and playlist: a file or a play list through the sound device (or the media layer) until
// it ends or a stop signal ends it.

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/open_save.h"
#include "app/cli/sound_commands.h"
#include "app/cli/stop_signals.h"
#include "app/cli/usage.h"
#include "app/cli/windowless_player.h"
#include "audio/player.h"
#include "core/numeric.h"
#include "platform/gstreamer/gst_media_layer.h"
#include "playlist/engine_player.h"
#include "playlist/list_file.h"
#include "playlist/playlist.h"

namespace kelvora::cli {

namespace {

constexpr const char* kLoopNotStarted = "Play Loop did not start.";

struct PlayOptions {
  std::vector<std::string> fx;
  std::vector<audio::EffectSpec> effects;
  std::string path;
  double volume = 100;
  double balance = 0;
  bool loop = false;
  std::optional<double> startMs;
  std::optional<double> lengthMs;
  std::string cdDevice;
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

// The exit status of a play that ended by itself; one a stop signal ended ends as the signal.
int exitStatus(const PlayOutcome& outcome) {
  if (outcome.signal != 0) StopSignals::endAs(outcome.signal);
  return outcome.status;
}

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
    const auto opened = audio::open(state, services);
    printReason(opened.reason);
    if (opened.result != fileio::OpenResult::NotDecoded) return {1};
    if (options.loop) {
      std::cerr << "Media files cannot be looped.\n";
      return {1};
    }
  } else if (openFile(state, services, options.path) != fileio::OpenResult::Loaded) {
    return {1};
  }
  for (const auto& spec : options.effects) audio::setEffectTexts(state.effects, spec);
  const auto device = openOutputDevice();
  if (!device) return {1};
  WindowlessPlayer playing(*device, media);
  audio::Player& player = playing.player;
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
  } else if (!player.play(state, services)) {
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
    if (pb.timerOn) (void)player.tick(state, services);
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
  const auto device = openOutputDevice();
  if (!device) return {1};
  WindowlessPlayer playing(*device, media);
  audio::Player& player = playing.player;
  services.stopPlayback = [&] { player.stop(state, services); };
  signals.tidyFromNow();
  int stoppedBy = 0;
  CliTracks tracks(
      state, media, state, services, player,
      [&] {
        if (const int signal = signals.wait(state.playback.timerIntervalMs)) {
          stoppedBy = signal;
          playlist::stopPlaying(state);
          player.stop(state, services);
          return;
        }
        if (state.playback.timerOn) (void)player.tick(state, services);
      },
      [](int row, const std::string& entry) {
        std::cout << "Playing " << row << ": " << entry << std::endl;
      });
  playlist::startPlaying(state, services, tracks);
  player.stop(state, services);
  media.releaseAll();
  return {0, stoppedBy};
}

}  // namespace

void addPlay(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<PlayOptions>();
  auto* cmd = app.add_subcommand(
      "play",
      "Play a WAV or AIF file through the sound device, or an MP3, WMA or CD track (trackNN.cda) "
      "through the media layer, until it ends (KELVORA_AUDIO=null plays to no sound card)");
  cmd->add_option("file", options->path, "WAV, AIF, MP3, WMA or trackNN.cda file")->required();
  cmd->add_option("--cd-device", options->cdDevice,
                  "CD drive or disc image (.cue) of a CD track; default: KELVORA_CD_DEVICE "
                  "or the system's drive");
  cmd->add_option("--volume", options->volume, "Play Volume, 0 to 100")
      ->check(numberIn(0, 100))
      ->capture_default_str();
  cmd->add_option("--balance", options->balance, "Balance, -100 (left) to 100 (right)")
      ->check(numberIn(-100, 100))
      ->capture_default_str();
  cmd->add_flag("--loop", options->loop,
                "Play Loop: over and over until Ctrl-C (Ctrl-C and SIGTERM end play at any "
                "moment, with the signal's status)");
  cmd->add_option("--fx", options->fx,
                  "effect NAME[:KEY=VALUE,...], repeatable; chained in the effects window's "
                  "order (see render --help)");
  cmd->add_option("--start-ms", options->startMs,
                  "start of a region to play (ms), 0 to " + formatNumber(kMaxMs))
      ->check(numberIn(0, kMaxMs));
  cmd->add_option("--length-ms", options->lengthMs,
                  "length of the region (ms), 0 to " + formatNumber(kMaxMs))
      ->check(numberIn(0, kMaxMs));
  commands.push_back({.app = cmd,
                      .usage = [options] { return parseEffects(options->fx, options->effects); },
                      .run =
                          [options](AppState& state, platform::Services& services) {
                            StopSignals signals;
                            return exitStatus(play(state, services, *options, signals));
                          }});
}

void addPlaylist(CLI::App& app, Commands& commands) {
  auto path = std::make_shared<std::string>();
  auto* cmd = app.add_subcommand(
      "playlist",
      "Play the tracks of a play list (.plf) one after the other as Start Playing does, saying "
      "each as it starts; a track that is not there or cannot be opened is said and skipped");
  cmd->add_option("file", *path, "play list file, one track path per line")->required();
  commands.push_back({.app = cmd, .run = [path](AppState& state, platform::Services& services) {
                        StopSignals signals;
                        return exitStatus(playList(state, services, *path, signals));
                      }});
}

}  // namespace kelvora::cli
