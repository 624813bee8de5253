#pragma once
// The sixteen-track mixer: each track holds one 16-bit stereo file, loaded through the same WAV
// and AIF readers as Open; Mix adds the selected tracks frame by frame, each scaled by its left
// and right level, into a new document that replaces the current one.
//
// The tracks (`Tracks`) live for the whole run; the window's per-row controls (`Controls`) start
// again each time the window opens. Levels are the texts of the level labels, read as numbers.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/app_state.h"
#include "core/sample_store.h"
#include "fileio/byte_source.h"
#include "fileio/pcm.h"
#include "platform/services.h"

namespace kelvora::mixer {

inline constexpr int kTrackCount = 16;
inline constexpr const char* kTrackFilter = "Wav Files (*.wav)|*.wav";
inline constexpr const char* kNot16BitStereo = "File must be 16 bit stereo";
inline constexpr const char* kRatesDiffer = "All tracks must have the same sample rate";
inline constexpr const char* kNoMemoryToMix = "There is not enough memory to mix the tracks.";
inline constexpr const char* kStartLevel = "100";
// The mix is limited to this magnitude.
inline constexpr std::int32_t kMixLimit = 32766;

struct Track {
  SampleStore words;  // the audio as left/right word pairs, `frames` of them
  // A track read as the mix goes (TrackReading::AtMix): the open file and where its samples are;
  // `words` then stays empty.
  std::shared_ptr<const fileio::ByteSource> source;
  fileio::PcmLayout pcm;
  std::int64_t frames = 0;  // whole frames of audio
  std::int32_t sampleRate = 0;
  std::string path;
  bool loaded = false;

  // The row's fields: the file name (after the last "/"), the length in whole seconds (rounded,
  // ties to even; "0" before a load) and the rate (empty before a load).
  std::string fileName() const;
  std::string lengthText() const;
  std::string rateText() const;
};

// The tracks, owned by the entry point for the whole run.
class Tracks {
 public:
  Track& operator[](int k) { return tracks_.at(static_cast<std::size_t>(k)); }
  const Track& operator[](int k) const { return tracks_.at(static_cast<std::size_t>(k)); }

 private:
  std::array<Track, kTrackCount> tracks_;
};

// A row's controls as the window shows them; a fresh object holds their start values.
struct RowControls {
  bool selected = false;  // SelectCheck
  std::string lMixVal = kStartLevel;
  std::string rMixVal = kStartLevel;
  bool locked = true;  // ALock
};
using Controls = std::array<RowControls, kTrackCount>;

enum class Side { Left, Right };

// Knob drag: `x` is the pointer's place over the row's scale in level units (15 twips each, 0 at
// the scale's start). Outside -5/15 < x < 1510/15 nothing moves and false is returned; otherwise
// the knob's level becomes max(x, 0), shown as a decimal number, and with Lock ticked the other
// knob of the row takes the same.
bool dragKnob(Controls& controls, int row, Side side, double x);
// The knob's left edge on its scale for a level text, twips.
double knobLeftTwips(const std::string& levelText);

struct LoadOutcome {
  bool loaded = false;
  std::string reason;  // what made a load fail, for a second line under the message
};

// Load track: the open dialog with the WAV filter; no name does nothing. Then as loadTrackFrom.
LoadOutcome loadTrack(Tracks& tracks, int k, platform::Services& services);
// When a track's samples are read: all at its load, or a block at a time while the mix runs
// (the file stays open; a batch mix so holds only the result, however many tracks it adds).
enum class TrackReading { AtLoad, AtMix };

// Reads the file at `path` into track k through the WAV reader (the AIF reader for an AIF name,
// the importer for any other kind).
// A file that is not 16-bit stereo PCM shows kNot16BitStereo, one that cannot be read shows the
// reader's message; either way the track keeps what it had. The document is not touched.
LoadOutcome loadTrackFrom(Tracks& tracks, int k, platform::Services& services,
                          const std::string& path, TrackReading reading = TrackReading::AtLoad);

enum class MixResult {
  Mixed,            // the document holds the mix
  Refused,          // selected tracks differ in rate; each differing row showed kRatesDiffer
  NothingSelected,  // no loaded track was selected; nothing changed
  OutOfMemory,      // the mix did not fit; the document is unchanged
};

// Mix (`Blend`): selected rows are checked in order, the first loaded one giving the common rate;
// a selected row with a different rate (a never-loaded row reads 0) shows kRatesDiffer and
// refuses the mix, and a selected row with no audio is unticked. Otherwise the document becomes
// 16-bit stereo at the common rate, as long as the longest selected track, each word the sum of
// round(level × word / 100) (ties to even) over the selected tracks (0 past a track's end),
// limited to ±kMixLimit. Playback stops and the wait panel shows for the mix, which yields by the
// clock; `editCommand` becomes "mixed".
MixResult mix(AppState& state, platform::Services& services, const Tracks& tracks,
              Controls& controls);

// What the mixer window offers the wait of the main window.
class WaitableWindow {
 public:
  virtual ~WaitableWindow() = default;
  // Shows the window, its controls back at their start values.
  virtual void show() = 0;
  virtual bool isOpen() const = 0;
};

// How an opening of the mixer window ended.
enum class WindowOutcome {
  Cancelled,  // Cancel at the save-changes prompt; the window was not shown
  Closed,     // the window was closed with no mix
  Mixed,      // a mix replaced the document and the view shows it
};

// Open the mixer (the Effects bar's Mix button): the save-changes prompt, then the window is shown
// and the main window waits, serving events, until a mix sets `editCommand` to "mixed" or the
// window is closed. One wait per opening: later mixes in the same opening are not waited for.
WindowOutcome openMixer(AppState& state, platform::Services& services, WaitableWindow& window);

// What the main window does after a mix: the length display and a fresh view of the whole
// document. The caller redraws the scope.
void showMix(AppState& state);

}  // namespace kelvora::mixer
