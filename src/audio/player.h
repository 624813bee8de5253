#pragma once
// The playback engine: Play, Play Loop, Pause, Stop, the Play Volume and Balance sliders, the
// position timer's tick and fast forward / rewind. WAV and AIF documents play from the sample
// store through one or two sound buffers; MP3, WMA and CD audio go to the media layer.
//
// Everything here runs on the user-interface thread. The engine keeps no timer of its own: the
// window runs `Timer1` while timerOn() says so, every timerIntervalMs(), and calls tick().
// Positions, the "Timer" text, the cursor, paging and the end of play all follow the buffers'
// heard play position, read afresh on each tick.

#include <cstdint>
#include <memory>
#include <string>

#include "core/app_state.h"
#include "platform/media_layer.h"
#include "platform/services.h"
#include "platform/sound_device.h"
#include "scope/frame.h"

namespace kelvora::audio {

// Largest play buffer; a longer document continues in `playBuffer2`.
inline constexpr std::int64_t kBufferBytes = 50'000'000;
// `switchTick` while one buffer is used.
inline constexpr std::int64_t kOneBufferSwitchTick = 20'000'000;
inline constexpr int kTickMs = 200;
inline constexpr int kLoopTickMs = 197;
inline constexpr double kViewTwips = 10800;

inline constexpr const char* kMp3NoLoop = "MP3 files cannot be looped.";
inline constexpr const char* kCdNoLoop = "CD Audio files cannot be looped.";

// Slider values to device values.
std::int32_t bufferVolume(double playVolume);  // round(v × 30 − 3000)
std::int32_t bufferPan(double balance);        // round(p × 100)
std::int32_t graphVolume(double playVolume);   // round(−(100 − v) × 50)
// The "Timer" text of a tick count: m:ss.
std::string timerText(std::int64_t playTicks);

// Fields of the CD player and the playlist that Stop, Next and Previous touch.
struct TrackState {
  int trackNumber = 1;
  int trackCount = 0;
  bool playlistActive = false;
};

class Player {
 public:
  Player(platform::SoundDevice& device, platform::MediaLayer& media);

  // The sliders' `myvalue` texts: HSlider11(2) (0..100) and PanSlider1 (−100..100).
  std::string playVolume = "100";
  std::string balance = "0";
  bool recording = false;  // set by the recorder while it captures
  TrackState tracks;

  void play(AppState& state, scope::ScopeState& scope, platform::Services& services);
  void playLoop(AppState& state, platform::Services& services);
  void pause(AppState& state, platform::Services& services);
  void stop(AppState& state, platform::Services& services);
  // A change event of HSlider11 (only index 2 is the play volume) and of PanSlider1.
  void volumeChanged(int sliderIndex, AppState& state);
  void balanceChanged(AppState& state);
  // One interval of `Timer1`.
  void tick(AppState& state, scope::ScopeState& scope, platform::Services& services);
  // NextBut and Prev: fast forward and rewind for WAV and AIF, track stepping for CD audio and
  // the playlist.
  void next(AppState& state, platform::Services& services);
  void previous(AppState& state, platform::Services& services);

  bool timerOn() const { return timerOn_; }
  int timerIntervalMs() const { return timerInterval_; }
  const std::string& nnow() const { return nnow_; }  // NNow, "00:00" at start
  double cursorX() const { return cursorX_; }        // both ScopeCursor lines, twips
  std::int64_t switchTick() const { return switchTick_; }
  // The heard position in bytes from the start of the document's audio.
  std::int64_t heardBytes(const AppState& state) const;
  // A play buffer is sounding (the sound may outlast the timer, with a short span for one).
  bool sounding() const;
  platform::SoundBuffer* playBuffer() const { return playBuffer_.get(); }
  platform::SoundBuffer* playBuffer2() const { return playBuffer2_.get(); }

 private:
  bool resume(AppState& state, platform::Services& services);
  bool mediaCommand(const std::string& command, bool showErrors, platform::Services& services);
  void statusQuery(const std::string& command);
  std::int64_t bytesPerSecond(const Document& doc) const;
  void applyVolumeAndPan(AppState& state);
  void stopBuffers(bool rewind);
  void cdTick(AppState& state);
  void seekTo(AppState& state, std::int64_t position);

  platform::SoundDevice& device_;
  platform::MediaLayer& media_;
  std::unique_ptr<platform::SoundBuffer> playBuffer_;
  std::unique_ptr<platform::SoundBuffer> playBuffer2_;
  bool timerOn_ = false;
  int timerInterval_ = kTickMs;
  std::string nnow_ = "00:00";
  double cursorX_ = 0;
  std::int64_t switchTick_ = 0;
  bool looping_ = false;
  std::int64_t loopOffset_ = 0;  // document byte where the loop buffer starts
  std::int64_t endBytes_ = 0;    // document byte where play ends (the audio or the region)
  std::string mciReply_ = std::string(30, ' ');
  int lastMediaResult_ = 0;
};

}  // namespace kelvora::audio
