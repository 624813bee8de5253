#pragma once
// The recorder: Start and Stop Recording from the default sound input into a new document,
// plain, as an overdub over the loaded document, or as a rip of the loaded CD track.
//
// The capture keeps everything from Start to Stop, and the new document is as long as what was
// captured (the length fields still show whole seconds). While it records the position timer
// counts the captured audio; for a rip it polls the CD and ends the recording one second before
// the end of the track.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/player.h"
#include "core/app_state.h"
#include "platform/capture_device.h"
#include "platform/services.h"

namespace kelvora::audio {

inline constexpr const char* kNoCdTrackTitle = "No CD track loaded";
inline constexpr const char* kNoCdTrack =
    "No CD Audio track is loaded for playback. To use the Rip feature you need to load a track "
    "from an audio CD.";
inline constexpr const char* kNoDubTrackTitle = "No track present";
inline constexpr const char* kNoDubTrack =
    "No track is loaded for playback. To use the Dubbing feature you need to load a track. "
    "Continue?";
inline constexpr const char* kRippedLoaded =
    "Ripped track is now loaded. You can save it to a file.";
inline constexpr const char* kDubLoaded =
    "Recorded Dub track is now loaded. Save to file, then use the Mixer to mix the tracks.";
inline constexpr const char* kNowRecording = "NOW RECORDING CLICK STOP RECORDING TO END";

// The RecFrame panel's controls as the recorder reads and sets them.
struct RecorderPanel {
  static inline const std::vector<std::string> kRates = {
      "8000", "11025", "12000", "16000", "22025", "24000", "32000", "44100", "48000"};
  bool visible = false;
  std::string sampleRate = "44100";  // RecSamplRate
  bool stereo = true;                // RecMono, "Record in Stereo"
  bool overdub = false;              // Checkdub
  bool rip = false;                  // CheckRip
  bool startEnabled = true;          // StartRec
  bool stopEnabled = false;          // StopRec
  bool ripLabelVisible = false;      // RIP

  // Ticking one of the two modes unticks the other.
  void setOverdub(bool on);
  void setRip(bool on);
};

class Recorder {
 public:
  Recorder(platform::CaptureDevice& device, Player& player);

  RecorderPanel& panel() { return panel_; }
  const RecorderPanel& panel() const { return panel_; }

  // Record (the Recorder button): stops play, offers the save-changes prompt, shows the panel.
  void record(AppState& state, platform::Services& services);
  // True when the recording has started; a refusal or a capture failure has been shown.
  bool start(AppState& state, platform::Services& services);
  // `maxFrames` (when not negative) keeps only that much of the start of the recording. The
  // recording is the document now: a window redraws its scope after this.
  void stop(AppState& state, platform::Services& services, std::int64_t maxFrames = -1);
  // One interval of `Timer1`: while recording the recorder's tick, else the player's. True when
  // the view changed (it paged, or a rip ended and its recording is the document): the caller
  // redraws the scope.
  [[nodiscard]] bool tick(AppState& state, platform::Services& services);

  // Audio captured so far, in frames of the recording.
  std::int64_t capturedFrames() const;
  const platform::CaptureBuffer* captureBuffer() const { return capture_.get(); }
  // What the capture device captures, block by block (for meters); null when it has no tap.
  platform::OutputTap* inputTap() const { return device_.tap(); }

 private:
  platform::CaptureDevice& device_;
  Player& player_;
  RecorderPanel panel_;
  std::unique_ptr<platform::CaptureBuffer> capture_;
  int channels_ = 2;
  std::int32_t rate_ = 44100;
  bool overdub_ = false;  // the modes as they were at Start
  bool rip_ = false;
};

}  // namespace kelvora::audio
