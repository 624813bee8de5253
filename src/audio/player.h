#pragma once
// The playback engine: Play, Play Loop, Pause, Stop, the Play Volume and Balance sliders, the
// position timer's tick and fast forward / rewind. WAV and AIF documents play from the sample
// store through one or two sound buffers; MP3, WMA and CD audio go to the media player.
//
// Everything here runs on the user-interface thread. The engine keeps no timer of its own: the
// window runs `Timer1` while `playback.timerOn` says so, every `playback.timerIntervalMs`, and
// calls tick(). Play's positions, the "Timer" text, the cursor, paging and its end follow the
// buffers' heard play position, read afresh on each tick; a loop and the media layer count ticks.
//
// The buffers play the sample store where it lies (SoundBuffer::share), so Play starts at once
// whatever the length and holds no copy. Stop waits until the device reads the store no more and
// lets go of it: every command that changes the store stops play first (the command frame), and
// a store dimensioned afresh without that is still never read freed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "audio/media_player.h"
#include "core/app_state.h"
#include "platform/media_layer.h"
#include "platform/services.h"
#include "platform/sound_device.h"

namespace kelvora::audio {

// Largest play buffer; a longer document continues in `playBuffer2`.
inline constexpr std::int64_t kBufferBytes = 50'000'000;
// `switchTick` while one buffer is used.
inline constexpr std::int64_t kOneBufferSwitchTick = 20'000'000;
inline constexpr int kTickMs = 200;
inline constexpr int kLoopTickMs = 197;
// The width play measures a scope view by (the play cursor, a region's start and length), 15 twips
// (one pixel) short of the view's drawn width, scope::kViewWidth (10815); both stay as they are,
// since the play region's sample positions are computed from this one.
inline constexpr double kViewTwips = 10800;

// Slider values to device values.
std::int32_t bufferVolume(double playVolume);  // round(v × 30 − 3000)
// The "Timer" text of a tick count: m:ss.
std::string timerText(std::int64_t playTicks);

// The `--start-ms` / `--length-ms` region of `kelvora-cli play`: puts the view at the region's
// start and a left-channel box over `lengthMs` of it (no length: a box too narrow to end play,
// which then goes on to the end), so that Play's region rule plays exactly that part; also sets
// `selStart` and `selLength` as Play will. The view spans at least two seconds so that the
// position timer runs and ends the region.
void markPlayRegion(AppState& state, double startMs, std::optional<double> lengthMs);

// The engine keeps the sound buffers and where they stand (the loop's start, the end of the
// region): no other command reads them. The kinds the store does not hold go to its media player.
// Everything the window and the other commands share is in `AppState::playback`.
class Player {
 public:
  Player(platform::SoundDevice& device, platform::MediaLayer& media);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // False when Play met a failure, which it has shown (no sound device, no memory, a refused
  // buffer); nothing plays then.
  bool play(AppState& state, platform::Services& services);
  void playLoop(AppState& state, platform::Services& services);
  void pause(AppState& state, platform::Services& services);
  void stop(AppState& state, platform::Services& services);
  // The Play Volume slider HSlider11(2), 0..100, and the Balance slider PanSlider1, −100..100;
  // applied to the sounding buffers at once.
  void setVolume(AppState& state, double volume);
  void setBalance(AppState& state, double balance);
  // One interval of `Timer1`. True when the view paged along with the play position: the caller
  // redraws the scope (a window does; a caller without one need not).
  [[nodiscard]] bool tick(AppState& state, platform::Services& services);
  // NextBut and Prev: fast forward and rewind for WAV and AIF, track stepping for CD audio and
  // the playlist. While nothing plays they only move the position.
  void next(AppState& state, platform::Services& services);
  void previous(AppState& state, platform::Services& services);

  // The heard position in bytes from the start of the document's audio.
  std::int64_t heardBytes(const AppState& state) const;
  // A play buffer is sounding (the sound may outlast the timer, with a short span for one).
  bool sounding() const;
  platform::SoundBuffer* playBuffer() const { return playBuffer_.get(); }
  platform::SoundBuffer* playBuffer2() const { return playBuffer2_.get(); }
  MediaPlayer& media() { return media_; }
  // What the device plays, block by block (for meters); null when the device has no tap.
  platform::OutputTap* outputTap() const { return device_.tap(); }
  // The rate of the tap's frames.
  std::int32_t outputRate() const { return device_.outputRate(); }

 private:
  bool resume(AppState& state, platform::Services& services);
  bool prepareBuffers(AppState& state, std::int64_t extent, bool two, platform::Services& services);
  void releaseStore(AppState& state);
  void applyVolumeAndPan(AppState& state);
  void stopBuffers(bool rewind);
  void seekTo(AppState& state, std::int64_t position);

  platform::SoundDevice& device_;
  MediaPlayer media_;
  std::unique_ptr<platform::SoundBuffer> playBuffer_;
  std::unique_ptr<platform::SoundBuffer> playBuffer2_;
  // The buffers play the store's memory in place (see SoundBuffer::share); Stop lets go of it.
  bool storeShared_ = false;
  bool overflowShared_ = false;  // the overflow store is a view made by Play
  bool looping_ = false;
  std::int64_t loopOffset_ = 0;  // document byte where the loop buffer starts
  std::int64_t endBytes_ = 0;    // document byte where play ends (the audio or the region)
};

}  // namespace kelvora::audio
