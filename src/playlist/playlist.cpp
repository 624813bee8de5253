/*
 * Runs the play list commands over `AppState::playlist`: grid row counts, message texts, the save
 * prompt, New, Open, Save, and the edit frame's Add and Delete, leaving file reading and writing
 * to readList and writeList. beginEdit sets `playlistChanged`, askToSave checks it, and only a
 * successful saveList clears it. Grid row 0 is the header, so row r holds `tracks[r - 1]`.
 * startPlaying passes each path to audio::open through `doc.pendingPath`, then drives the
 * TrackPlayer. Stop Playing, Next and Previous steer it only through `startEnabled`,
 * `playlistActive` and `playingRow`, which the loop rereads after each call that serves events.
 */
#include "playlist/playlist.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "audio/media_player.h"
#include "core/numeric.h"
#include "fileio/commands.h"
#include "playlist/list_file.h"

namespace kelvora::playlist {

namespace {

using platform::Answer;
using platform::Buttons;

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  // The four-iterator std::equal gives false for different lengths, and the unsigned char
  // parameters keep std::tolower away from negative values.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

// A name that would put the file elsewhere than in the folder, or nowhere.
bool unusableName(const std::string& name) {
  // The two-argument constructor keeps the embedded NUL; a plain "/\0" literal would stop at the
  // slash.
  return name == "." || name == ".." ||
         name.find_first_of(std::string("/\0", 2)) != std::string::npos;
}

// The text between the last "/" and the last "." of a path.
std::string listNameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const auto dot = path.find_last_of('.');
  // A dot before the last slash is ignored: for "/music.d/mix" the slash is at 8 and the dot at 6,
  // so the name is "mix".
  const std::size_t end = dot == std::string::npos || dot < start ? path.size() : dot;
  return path.substr(start, end - start);
}

// A CD entry names a track of the disc, not a file.
bool missing(const std::string& path) {
  if (fileKindOf(path) == "cda") return false;
  std::error_code ec;
  // The error_code overload reports false on any error, so a path that cannot be checked counts as
  // missing.
  return !std::filesystem::exists(path, ec);
}

int trackTotal(const PlaylistState& list) {
  return static_cast<int>(list.tracks.size());
}

}  // namespace

int gridRows(const PlaylistState& list) {
  // Three tracks give five rows.
  return trackTotal(list) + 2;
}

int gridHeightTwips(const PlaylistState& list) {
  // At 250 twips a row, 12 or more rows all give the 3000 cap.
  return std::min(kRowTwips * gridRows(list), kMaxGridTwips);
}

std::string notFoundMessage(const std::string& path) {
  return "Play list track not found, skipped: " + path;
}

std::string unreadableListMessage(const std::string& path, const std::string& reason) {
  std::string text = "The play list " + path + " cannot be read.";
  if (!reason.empty()) text += "\n" + reason;
  return text;
}

std::string notLoadedMessage(const std::string& path, const std::string& reason) {
  std::string text = "Play list track could not be opened, skipped: " + path;
  if (!reason.empty()) text += "\n" + reason;
  return text;
}

bool askToSave(AppState& state, platform::Services& services, bool offerCancel) {
  PlaylistState& list = state.playlist;
  if (!list.playlistChanged) return true;
  const Answer a = services.prompts.message("Save changes to playlist " + list.playlistName + "?",
                                            offerCancel ? Buttons::YesNoCancel : Buttons::YesNo,
                                            platform::Icon::None, "Save Playlist?");
  // A Yes whose save fails gives false only when Cancel was offered.
  if (a == Answer::Yes) return saveList(state, services) || !offerCancel;
  return a == Answer::No || !offerCancel;
}

void newList(AppState& state, platform::Services& services) {
  // The result is ignored: without `offerCancel` it is always true.
  askToSave(state, services);
  PlaylistState& list = state.playlist;
  list.tracks.clear();
  list.scrollBar = false;
  // A cancelled prompt leaves the name empty.
  list.playlistName =
      services.prompts.input("Enter a name for this playlist", "Enter Title", "New Play List")
          .value_or("");
}

bool openList(AppState& state, platform::Services& services) {
  askToSave(state, services);
  services.stopPlayback();
  PlaylistState& list = state.playlist;
  Document& doc = state.doc;
  std::string path;
  if (!doc.pendingPath.empty()) {
    path = doc.pendingPath;
  } else {
    platform::FileDialog dialog{kListFilter, 1,
                                (std::filesystem::path(list.folder) / "default.plf").string()};
    const auto chosen = services.prompts.openFile(dialog);
    if (!chosen || chosen->empty()) return false;
    path = *chosen;
    // Only a dialog choice renames the list; a command-line path keeps the current name.
    list.playlistName = listNameOf(path);
  }
  // Cleared here so the next Open shows the dialog; startPlaying also uses `pendingPath` to hand
  // tracks to audio::open.
  doc.pendingPath.clear();
  list.tracks.clear();
  list.currentRow = 0;
  std::string problem;
  auto tracks = readList(path, &problem);
  if (tracks) list.tracks = std::move(*tracks);
  // Nine tracks give eleven rows, which is more than 10, so the scroll bar is on.
  list.scrollBar = gridRows(list) > kScrollBarRows;
  // A file that is not read as a list leaves the list empty, and says why.
  if (!tracks) services.prompts.message(unreadableListMessage(path, problem));
  return tracks.has_value();
}

bool saveList(AppState& state, platform::Services& services) {
  PlaylistState& list = state.playlist;
  std::string name = list.playlistName;
  // "Untitled" in any case asks for a name; a cancelled prompt then gives an empty name and a
  // silent false.
  if (equalsIgnoringCase(name, "untitled"))
    name =
        services.prompts.input("Enter a name for this play list.", "Name of Play List", "untitled")
            .value_or("");
  if (name.empty()) return false;
  if (unusableName(name)) {
    services.prompts.message("\"" + name + "\" cannot be used as the name of a play list file.");
    return false;
  }
  list.playlistName = name;
  const std::filesystem::path file = std::filesystem::path(list.folder) / (name + ".plf");
  if (const std::string problem = writeList(file, list.tracks); !problem.empty()) {
    services.prompts.message("The play list could not be saved to " + file.string() + ".\n" +
                             problem);
    return false;
  }
  // Cleared only once writeList has reported no problem, so a failed save keeps the list marked as
  // changed.
  list.playlistChanged = false;
  services.prompts.message(kSaved);
  return true;
}

void beginEdit(AppState& state) {
  state.playlist.editFrameVisible = true;
  state.playlist.playlistChanged = true;
}

void addTrack(AppState& state, platform::Services& services) {
  platform::FileDialog dialog{kTrackFilter, 1, {}};
  const auto chosen = services.prompts.openFile(dialog);
  if (!chosen || chosen->empty()) return;
  services.loop.yield();
  PlaylistState& list = state.playlist;
  // A path already in the list is added again.
  list.tracks.push_back(*chosen);
  list.scrollBar = gridRows(list) > kScrollBarRows;
  list.editFrameVisible = false;
}

void deleteTrack(AppState& state) {
  PlaylistState& list = state.playlist;
  if (list.tracks.empty()) return;
  const int r = list.currentRow;
  // The header and the spare row hold no track to delete.
  if (r < 1 || r > trackTotal(list)) return;
  // Row 3 erases `tracks[2]`.
  list.tracks.erase(list.tracks.begin() + (r - 1));
  list.scrollBar = gridRows(list) > kScrollBarRows;
  list.editFrameVisible = false;
}

void startPlaying(AppState& state, platform::Services& services, TrackPlayer& player) {
  PlaylistState& list = state.playlist;
  Playback& pb = state.playback;
  // Clearing `startEnabled` also makes a second Start, pressed while this loop serves events,
  // return here.
  if (list.tracks.empty() || !list.startEnabled) return;
  list.startEnabled = false;
  // Stop Playing enables Start Playing again: from then on the list does not advance.
  const auto stopPlayingPressed = [&list] { return list.startEnabled; };
  list.playingRow = 1;
  while (list.playingRow <= trackTotal(list)) {
    int t = 0;
    do {
      pb.playlistActive = true;
      t = list.playingRow;
      list.currentRow = t;
      const std::string path = list.tracks[static_cast<std::size_t>(t - 1)];
      // The break skips the do-while test; playlistActive is still true, so the outer loop goes on
      // to the next row.
      if (missing(path)) {
        services.prompts.message(notFoundMessage(path));
        break;
      }
      player.starting(t, path);
      state.doc.pendingPath = path;
      const fileio::OpenOutcome opened = audio::open(state, services);
      if (stopPlayingPressed()) break;
      // Next or Previous during Open: the list moves on to that row.
      if (list.playingRow != t) continue;
      // Open's Stop of the track before clears `playlistActive` as the player's Stop does; the
      // list goes on with this row.
      pb.playlistActive = true;
      // Open has shown its message; the list names the track and why, and goes on.
      if (opened.result == fileio::OpenResult::Failed) {
        services.prompts.message(notLoadedMessage(path, opened.reason));
        break;
      }
      if (!player.play()) break;
      // A pause keeps the loop waiting only while the list is active.
      while ((pb.paused && pb.playlistActive) || player.playing()) {
        if (!pb.playlistActive) {
          // Stop Playing leaves the track sounding; Next, Previous and the player's Stop end it.
          if (stopPlayingPressed()) break;
          player.stop();
        }
        player.wait();
      }
    } while (list.playingRow != t && list.playingRow <= trackTotal(list));
    // After Stop, playingRow is set to the last row plus one, and the increment below takes it
    // past the end, which ends the outer loop.
    if (!pb.playlistActive) list.playingRow = trackTotal(list) + 1;
    ++list.playingRow;
  }
  // Row 0 means no row is playing, and the button states are restored for the next Start.
  list.playingRow = 0;
  pb.playlistActive = false;
  list.startEnabled = true;
}

// Only sets flags; a running startPlaying sees them once its current open or wait returns.
void stopPlaying(AppState& state) {
  state.playback.playlistActive = false;
  state.playlist.startEnabled = true;
  state.playback.timerOn = false;
}

}  // namespace kelvora::playlist
