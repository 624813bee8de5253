#pragma once
// The media and CD player: the kinds the store does not hold play through the media layer, an
// MP3 through its media graph, a WMA through the command strings' device "myDevice" and a CD
// track through the device "cd". Opening them (the devices and a track's length), Play, Pause,
// Stop, the disc's status on the position timer and the stepping through a disc's tracks are
// here; the playback engine hands these kinds over. Every command string goes through
// platform::mediaCommand. Everything here runs on the user-interface thread.

#include <cstdint>
#include <string>

#include "core/app_state.h"
#include "fileio/commands.h"
#include "platform/media_layer.h"
#include "platform/services.h"

namespace kelvora::audio {

inline constexpr const char* kMp3NoLoop = "MP3 files cannot be looped.";
inline constexpr const char* kCdNoLoop = "CD Audio files cannot be looped.";

// The Play Volume slider's value, 0..100, as the media graph's volume: round(−(100 − v) × 50).
std::int32_t graphVolume(double playVolume);
// The Balance slider's value, −100..100, as the pan of a sound buffer and of the media graph.
std::int32_t bufferPan(double balance);  // round(p × 100)

// Open as the user runs it: fileio::open, with an MP3, a WMA or a CD track opened for playing
// when the services have a media layer.
fileio::OpenOutcome open(AppState& state, platform::Services& services);

// Keeps the reply of the last status query that succeeded, as the disc's status is read from
// fixed places in it.
class MediaPlayer {
 public:
  explicit MediaPlayer(platform::MediaLayer& media);

  // Play of an MP3, WMA or CD track from its start. False when the MP3's graph did not run,
  // which it has shown; a refused command string has shown its error and play goes on.
  bool play(AppState& state, platform::Services& services);
  // Play after Pause, from where the track stood. False as play().
  bool resume(AppState& state, platform::Services& services);
  void pause(AppState& state, platform::Services& services);
  void stop(AppState& state, platform::Services& services);
  // Play Loop of an MP3 or a CD track is refused with its message: true when it was.
  bool refusesLoop(const Document& doc, platform::Services& services);
  // The Play Volume and Balance sliders applied to the media graph, when there is one.
  void setVolume(double playVolume);
  void setBalance(std::int32_t pan);

  // One interval of `Timer1` while a CD track is loaded: the disc's position drives the count
  // and the "Timer" text; as a track begins its length and the caption follow. False, doing
  // nothing, for every other kind: an MP3 or a WMA counts the timer's ticks as a loop does.
  bool tickDisc(AppState& state);
  // NextBut and Prev on a CD outside a playing list: the disc's next or previous track. False,
  // doing nothing, for every other kind and while the list plays.
  bool nextTrack(AppState& state, platform::Services& services);
  bool previousTrack(AppState& state, platform::Services& services);
  // The CD's Stop: the disc stops and goes back to the start of the track.
  void stopDisc(const Playback& pb, platform::Services& services);
  // The meters' peaks of what the media layer played since the last call.
  platform::Peaks takePeaks() { return media_.takePeaks(); }

 private:
  bool command(const std::string& command, bool showErrors, platform::Services& services);
  // A failing query leaves the reply of the previous one.
  void statusQuery(const std::string& command);
  void changeTrack(const std::string& track, platform::Services& services);

  platform::MediaLayer& media_;
  std::string reply_ = std::string(30, ' ');
};

}  // namespace kelvora::audio
