#pragma once
// What happens between the main window's creation and its close that is not drawing: the state's
// start values, the first-run file association, the undo setting, the file named on the command
// line, and the prompts and the undo setting at exit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_state.h"
#include "platform/services.h"
#include "platform/settings.h"

namespace kelvora::shell {

// Where the settings live in the per-user store.
inline constexpr const char* kSettingsApp = "Kelvora";
inline constexpr const char* kSettingsSection = "Properties";
inline constexpr const char* kRegLoadedKey = "RegLoaded";
inline constexpr const char* kUndoEnabledKey = "UndoEnabled";
// The undo history's size limit in megabytes (read only; the default applies when it is missing).
inline constexpr const char* kUndoLimitKey = "UndoLimitMB";
// The files opened last, newest first, one path a line; read at start-up, written at exit.
inline constexpr const char* kRecentFilesKey = "RecentFiles";

struct StartUpResult {
  // The command line named a playlist: the window shows the playlist panel, whose Open loads
  // `playlistPath`. `pendingPath` is left empty, so the next Open asks for its file.
  bool showPlaylistPanel = false;
  std::string playlistPath;
  // A first run met an error before the settings were read; it was shown and nothing after it
  // ran (undo setting, document name, command line).
  bool stoppedEarly = false;
};

// Runs once when the main window loads. `startupErrors` are the texts of the errors met while
// the window was being set up (a missing sound device, say), oldest first; only a first run
// reports one, the newest.
StartUpResult startUp(AppState& state, platform::Services& services, platform::Settings& settings,
                      platform::FileAssociation& association, const std::string& commandLine,
                      const std::vector<std::string>& startupErrors = {});

// Runs when the main window is asked to close: stops play, then asks. True when it may close;
// false when the user cancelled the save prompt, in which case nothing is written.
bool requestExit(AppState& state, platform::Services& services, platform::Settings& settings);

// The recent files' setting and back: one path a line, at most kRecentFiles, empty lines skipped.
std::vector<std::string> recentFilesFrom(std::string_view stored);
std::string recentFilesText(const std::vector<std::string>& recent);

// The command line as a path: double quotes become spaces and the spaces at both ends go. The
// case is kept, since file names on this system differ by case.
std::string commandLinePath(std::string_view commandLine);

// The "Enable Undo" check box for a stored "UndoEnabled" text: ticked for 1, cleared for 0, and
// nothing for a value the box cannot take (not a number, or another number).
std::optional<bool> undoCheckBoxFrom(std::string_view stored);

// The undo history's limit in bytes for a stored "UndoLimitMB" text: a whole number of megabytes
// from 1 to 1048576; nothing for any other text.
std::optional<std::uint64_t> undoLimitFrom(std::string_view stored);

}  // namespace kelvora::shell
