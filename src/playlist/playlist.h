#pragma once
// The play list: New, Open, Save, the edit frame's Add and Delete, the save prompt, and playing
// the list through with Open and Play one entry after the other. The list is
// `AppState::playlist.tracks`; the panel shows it.

#include <string>

#include "core/app_state.h"
#include "platform/services.h"

namespace kelvora::playlist {

inline constexpr const char* kListFilter = "PlayList Files (*.plf)|*.plf";
inline constexpr const char* kTrackFilter =
    "Wav Files (*.wav)|*.wav|Aif Files (*.aif)|*.aif|Mp3 Files (*.mp3)|*.mp3|"
    "WMA Files (*.wma|*.wma";
inline constexpr const char* kSaved = "Playlist saved";
inline constexpr int kRowTwips = 250;
inline constexpr int kMaxGridTwips = 3000;
inline constexpr int kScrollBarRows = 10;  // more rows than this switch the scroll bar on

// The grid's rows: the header, one per track and a spare one.
int gridRows(const PlaylistState& list);
// The grid's height once its current cell has changed.
int gridHeightTwips(const PlaylistState& list);
// The message for an entry that is not there to play.
std::string notFoundMessage(const std::string& path);
// The message for a list file that is not read, with the reason on a line of its own.
std::string unreadableListMessage(const std::string& path, const std::string& reason);
// The message for an entry that Open could not load, with the reason on a line of its own.
std::string notLoadedMessage(const std::string& path, const std::string& reason);

// Asks whether to save a changed list. Yes saves. With `offerCancel` (the program is closing)
// the box also has Cancel; false then means the close should not go on: Cancel, or a Yes whose
// save did not happen. Without it (New, Open) the result is always true.
bool askToSave(AppState& state, platform::Services& services, bool offerCancel = false);

void newList(AppState& state, platform::Services& services);
// Opens `pendingPath` when set (the command line), else the file chosen in the open dialog. A
// file that is not read as a list (see readList) empties the list with a message. True when a
// list was read.
bool openList(AppState& state, platform::Services& services);
// Writes the list to "<name>.plf" in `playlist.folder`; true when it was written.
bool saveList(AppState& state, platform::Services& services);
// Double-click on the grid: shows the edit frame; the list counts as changed from here.
void beginEdit(AppState& state);
void addTrack(AppState& state, platform::Services& services);
void deleteTrack(AppState& state);

// What playing the list asks of the player and of time.
class TrackPlayer {
 public:
  virtual ~TrackPlayer() = default;
  // Play (of the document Open has just loaded); false when it failed.
  virtual bool play() = 0;
  // The player's Stop.
  virtual void stop() = 0;
  // The track still plays: the position timer runs (where nothing else ends a track, the sound).
  virtual bool playing() = 0;
  // Lets time pass: serves events (and ticks the position timer where no window does).
  virtual void wait() = 0;
  // Row `row` of the list, `path`, is about to be opened.
  virtual void starting(int /*row*/, const std::string& /*path*/) {}
};

// Start Playing: opens and plays each row in turn until the list ends, Stop Playing or the
// player's Stop ends it; Next and Previous move to the neighbouring row.
void startPlaying(AppState& state, platform::Services& services, TrackPlayer& player);
// Stop Playing: the list stops advancing; the track that is sounding plays on to its end.
void stopPlaying(AppState& state);

}  // namespace kelvora::playlist
