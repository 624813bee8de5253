#pragma once
// The playlist association the freedesktop way: a shared-mime-info package that gives "*.plf" a
// type of its own, and a desktop entry that opens that type with this program, both in the
// user's data folder, followed by the two tools that rebuild the desktop's caches.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/settings.h"

namespace kelvora::shell {

inline constexpr const char* kPlaylistMimeType = "application/x-kelvora-playlist";
inline constexpr const char* kPlaylistIcon = "kelvorapanel";

// Runs a program found on PATH with `argv`, its output discarded, and waits for it. A program
// that is missing or fails changes nothing here.
void runQuietly(const std::vector<std::string>& argv);
using CommandRunner = std::function<void(const std::vector<std::string>& argv)>;

// The running program's own executable.
std::filesystem::path currentExecutable();

// The MIME package text, the same as the one installed with the program.
std::string playlistMimePackage();

// One argument of a desktop entry's Exec line: quoted when it holds a character the line
// reserves, with "%" doubled and the entry's own escapes applied.
std::string desktopExecArgument(const std::string& arg);

// The desktop entry that opens playlists with `executable`. Hidden from menus: the installed
// entry is the one people start the editor from.
std::string playlistDesktopEntry(const std::filesystem::path& executable);

class XdgFileAssociation final : public platform::FileAssociation {
 public:
  // Writes below `dataHome` (see platform::xdgDataHome); nothing is written when it is empty or
  // relative.
  XdgFileAssociation(std::filesystem::path executable, std::filesystem::path dataHome,
                     CommandRunner run = runQuietly);

  void writePlaylistAssociation() override;

  std::filesystem::path mimePackagePath() const;
  std::filesystem::path desktopEntryPath() const;

 private:
  std::filesystem::path executable_;
  std::filesystem::path dataHome_;
  CommandRunner run_;
};

}  // namespace kelvora::shell
