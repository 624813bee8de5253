#include "shell/startup.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "audio/media_player.h"
#include "core/numeric.h"
#include "fileio/commands.h"
#include "playlist/playlist.h"

namespace kelvora::shell {

namespace {

// The document's start values: a silent, untitled 16-bit stereo second at 44100 Hz.
void setDocumentDefaults(Document& doc) {
  doc.lengthSeconds = 1.0f;
  doc.channels = 2;
  doc.bitsPerSample = 16;
  doc.sampleRate = 44100;
  doc.resetTags();
  doc.samples.dimension(Document::kBlankUpper);
  doc.audioBytes = 0;
}

// No "RegLoaded" value: the playlist association was never written for this user.
bool isFirstRun(platform::Settings& settings) {
  return settings.get(kSettingsApp, kSettingsSection, kRegLoadedKey, "").empty();
}

// What a get returns for a key the store does not have: no stored text is a lone NUL.
const std::string kMissing(1, '\0');

void readUndoSetting(AppState& state, platform::Settings& settings) {
  if (const auto limit =
          undoLimitFrom(settings.get(kSettingsApp, kSettingsSection, kUndoLimitKey, kMissing)))
    state.undo.limitBytes = *limit;
  const std::string stored =
      settings.get(kSettingsApp, kSettingsSection, kUndoEnabledKey, kMissing);
  // No value yet (a new user): undo on, as the box is ticked in the window.
  if (stored == kMissing) {
    state.undo.enableUndoChecked = true;
    state.undo.undoEnabled = true;
    return;
  }
  state.undo.undoEnabled = false;
  // An unusable value leaves the check box as it stands and undo off.
  const auto checked = undoCheckBoxFrom(stored);
  if (!checked) return;
  state.undo.enableUndoChecked = *checked;
  state.undo.undoEnabled = *checked;
}

// Loads a WAV or AIF file named on the command line, or hands a playlist to the playlist panel.
StartUpResult openCommandLine(AppState& state, platform::Services& services,
                              const std::string& commandLine) {
  StartUpResult result;
  Document& doc = state.doc;
  if (!commandLine.empty()) doc.pendingPath = commandLinePath(commandLine);
  if (doc.pendingPath.empty()) return result;

  const std::string kind = fileKindOf(doc.pendingPath);
  if (isSampleKind(kind)) {
    audio::open(state, services);
    return result;
  }
  if (kind == "plf") {
    result.showPlaylistPanel = true;
    result.playlistPath = doc.pendingPath;
  }
  // Used up (or ignored) here: left waiting, the next Open would take it instead of asking.
  doc.pendingPath.clear();
  return result;
}

// The playlist's own save prompt. Its Cancel, or a save that did not happen, keeps the program
// open: closing would lose the list.
bool askToSavePlaylist(AppState& state, platform::Services& services) {
  return playlist::askToSave(state, services, true);
}

}  // namespace

std::string commandLinePath(std::string_view commandLine) {
  std::string path(commandLine);
  for (char& c : path)
    if (c == '"') c = ' ';
  const auto first = path.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return path.substr(first, path.find_last_not_of(' ') - first + 1);
}

std::optional<bool> undoCheckBoxFrom(std::string_view stored) {
  const auto first = stored.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  stored = stored.substr(first, stored.find_last_not_of(" \t") - first + 1);
  double value = 0;
  const auto [end, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), value);
  if (ec != std::errc() || end != stored.data() + stored.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  switch (roundToInt64(value)) {
    case 0:
      return false;
    case 1:
      return true;
    default:
      return std::nullopt;
  }
}

std::optional<std::uint64_t> undoLimitFrom(std::string_view stored) {
  const auto first = stored.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  stored = stored.substr(first, stored.find_last_not_of(" \t") - first + 1);
  std::uint64_t mb = 0;
  const auto [end, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), mb);
  if (ec != std::errc() || end != stored.data() + stored.size() || mb < 1 || mb > (1u << 20))
    return std::nullopt;
  return mb << 20;
}

std::vector<std::string> recentFilesFrom(std::string_view stored) {
  std::vector<std::string> recent;
  while (!stored.empty() && recent.size() < kRecentFiles) {
    const std::size_t end = std::min(stored.find('\n'), stored.size());
    if (end > 0) recent.emplace_back(stored.substr(0, end));
    stored.remove_prefix(std::min(end + 1, stored.size()));
  }
  return recent;
}

std::string recentFilesText(const std::vector<std::string>& recent) {
  std::string text;
  for (const std::string& path : recent) text += (text.empty() ? "" : "\n") + path;
  return text;
}

StartUpResult startUp(AppState& state, platform::Services& services, platform::Settings& settings,
                      platform::FileAssociation& association, const std::string& commandLine,
                      const std::vector<std::string>& startupErrors) {
  Document& doc = state.doc;
  setDocumentDefaults(doc);
  state.texts.sampRate = "44100";
  state.view.vScale = 30;
  state.playlist.playlistName = "untitled";
  state.playlist.playlistChanged = false;
  state.view.viewStart = 0;
  state.view.spanMs = 1000;
  doc.lastWord = 0;
  state.undo.undoLabel = "Can't Undo";
  doc.fileKind = "wav";

  if (isFirstRun(settings)) {
    association.writePlaylistAssociation();
    settings.save(kSettingsApp, kSettingsSection, kRegLoadedKey, "TRUE");
    if (!startupErrors.empty()) {
      services.prompts.message(startupErrors.back(), platform::Buttons::Ok,
                               platform::Icon::Warning);
      StartUpResult stopped;
      stopped.stoppedEarly = true;
      return stopped;
    }
  }

  readUndoSetting(state, settings);
  state.recentFiles =
      recentFilesFrom(settings.get(kSettingsApp, kSettingsSection, kRecentFilesKey, ""));

  doc.modified = false;
  doc.docName = "Untitled";
  doc.pendingPath.clear();
  return openCommandLine(state, services, commandLine);
}

bool requestExit(AppState& state, platform::Services& services, platform::Settings& settings) {
  // Play stops before the prompts, and stays stopped when the user cancels the close.
  services.stopPlayback();
  fileio::saveChangesPrompt(state, services);
  // Asked whatever the answer to the document's prompt; either prompt's Cancel keeps the window
  // open.
  const bool listSettled = askToSavePlaylist(state, services);
  if (state.doc.closeCancelled || !listSettled) return false;
  // A list still playing ends with the window.
  playlist::stopPlaying(state);
  settings.save(kSettingsApp, kSettingsSection, kUndoEnabledKey,
                state.undo.enableUndoChecked ? "1" : "0");
  settings.save(kSettingsApp, kSettingsSection, kRecentFilesKey,
                recentFilesText(state.recentFiles));
  // "close all": no stream or drive stays open once the window has gone.
  if (services.media) {
    (void)services.media->sendCommand("close all");
    services.media->releaseAll();
  }
  return true;
}

}  // namespace kelvora::shell
