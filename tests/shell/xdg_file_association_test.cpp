// The playlist association's files, their quoting, where they go, and the desktop's own tools
// reading them.

#include "shell/xdg_file_association.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/env_var.h"
#include "support/test_files.h"

namespace kelvora::shell {
namespace {

using testing::readText;

// True when `program` can be found on PATH.
bool onPath(const std::string& program) {
  // Without PATH no program can be found.
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string dirs = path;
  // Looping while start <= size still tries an empty entry after a trailing colon; find gives npos
  // once no colon is left, and min turns that into the string's end.
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    if (std::filesystem::exists(std::filesystem::path(dirs.substr(start, end - start)) / program))
      return true;
    // At the last entry end + 1 passes size, which ends the loop.
    start = end + 1;
  }
  return false;
}

TEST(DesktopExecArgument, QuotesAndEscapesWhatTheExecLineReserves) {
  struct Case {
    const char* arg;
    const char* written;
  };
  const Case cases[] = {
      {"/opt/kelvora/bin/kelvora", "/opt/kelvora/bin/kelvora"},
      {"/home/ann/My Apps/kelvora", "\"/home/ann/My Apps/kelvora\""},
      {"/x/100%/kelvora", "/x/100%%/kelvora"},
      {"/x/$HOME/kelvora", "\"/x/\\\\$HOME/kelvora\""},
      {"/x/a\"b/kelvora", "\"/x/a\\\\\"b/kelvora\""},
      {"/x/a\\b/kelvora", "\"/x/a\\\\\\\\b/kelvora\""},
      {"/x/it's/kelvora", "\"/x/it's/kelvora\""},
  };
  for (const Case& c : cases) EXPECT_EQ(desktopExecArgument(c.arg), c.written) << c.arg;
}

TEST(PlaylistDesktopEntry, OpensTheFileWithTheGivenProgram) {
  const std::string entry = playlistDesktopEntry("/home/ann/My Apps/kelvora");
  EXPECT_NE(entry.find("\nExec=\"/home/ann/My Apps/kelvora\" %f\n"), std::string::npos);
  EXPECT_NE(entry.find("\nNoDisplay=true\n"), std::string::npos);
  // Without a known executable the installed program is run by name.
  EXPECT_NE(playlistDesktopEntry({}).find("\nExec=kelvora %f\n"), std::string::npos);
}

TEST(PlaylistMimePackage, IsTheInstalledPackage) {
  // The generated package must match the installed XML byte for byte.
  EXPECT_EQ(playlistMimePackage(), readText(KELVORA_SOURCE_DATA "/mime/kelvora-playlist.xml"));
}

TEST(CurrentExecutable, IsThisTestProgram) {
  const auto exe = currentExecutable();
  EXPECT_TRUE(exe.is_absolute());
  EXPECT_EQ(exe.filename(), "kelvora_shell_tests");
}

TEST(XdgFileAssociation, WritesNothingWithoutAnAbsoluteDataFolder) {
  testing::ScratchDir dir;
  const auto cwd = std::filesystem::current_path();
  // Moving into the scratch folder means a relative data folder would land there and show up in
  // the emptiness check.
  std::filesystem::current_path(dir.path(""));
  int runs = 0;
  for (const char* home : {"", "relative"}) {
    XdgFileAssociation association("/usr/bin/kelvora", home,
                                   [&](const std::vector<std::string>&) { ++runs; });
    association.writePlaylistAssociation();
  }
  const bool empty = std::filesystem::is_empty(dir.path(""));
  // The working folder is restored before the checks, so later tests run from where they started.
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(empty);
  EXPECT_EQ(runs, 0);
}

TEST(XdgFileAssociation, ReplacesAnOlderEntry) {
  testing::ScratchDir dir;
  XdgFileAssociation association("/usr/bin/kelvora", dir.path("share"), [](const auto&) {});
  std::filesystem::create_directories(association.desktopEntryPath().parent_path());
  std::ofstream(association.desktopEntryPath()) << "[Desktop Entry]\nExec=/old/kelvora %f\n";

  // The existing entry is replaced entirely, leaving none of the old Exec line.
  association.writePlaylistAssociation();

  EXPECT_EQ(readText(association.desktopEntryPath()), playlistDesktopEntry("/usr/bin/kelvora"));
}

TEST(RunQuietly, AMissingProgramChangesNothing) {
  testing::ScratchDir dir;
  const auto marker = dir.path("ran");
  // Were the arguments handed to a shell, the second part would run and leave the marker.
  runQuietly({"kelvora-no-such-program", ";", "touch", marker.string()});
  runQuietly({});
  EXPECT_FALSE(std::filesystem::exists(marker));
  // A program that does run is waited for, and its output goes nowhere.
  runQuietly({"sh", "-c", "echo noise; echo noise >&2; : > \"$0\"", marker.string()});
  EXPECT_TRUE(std::filesystem::exists(marker));
}

// The desktop's own tools accept what was written: the type is known by its glob and comment,
// and the entry is listed as its handler.
TEST(XdgFileAssociation, DesktopToolsReadTheWrittenFiles) {
  // This test is skipped without the tool; this association has no runner argument and starts the
  // real cache tools.
  if (!onPath("update-mime-database")) GTEST_SKIP() << "update-mime-database is not installed";
  testing::ScratchDir dir;
  XdgFileAssociation association("/usr/bin/kelvora", dir.path("share"));

  association.writePlaylistAssociation();

  const std::string globs = readText(dir.path("share/mime/globs2"));
  EXPECT_NE(globs.find("application/x-kelvora-playlist:*.plf"), std::string::npos) << globs;
  EXPECT_NE(
      readText(dir.path("share/mime/icons")).find("application/x-kelvora-playlist:kelvorapanel"),
      std::string::npos);
  // The handler cache is checked only where update-desktop-database is also installed.
  if (onPath("update-desktop-database")) {
    EXPECT_NE(readText(dir.path("share/applications/mimeinfo.cache"))
                  .find("application/x-kelvora-playlist=kelvora-playlist.desktop;"),
              std::string::npos);
  }
}

TEST(DesktopEntries, PassTheDesktopValidator) {
  if (!onPath("desktop-file-validate")) GTEST_SKIP() << "desktop-file-validate is not installed";
  testing::ScratchDir dir;
  XdgFileAssociation association("/home/ann/My Apps/kelvora", dir.path("share"),
                                 [](const auto&) {});
  association.writePlaylistAssociation();
  for (const std::string& file : {association.desktopEntryPath().string(),
                                  std::string(KELVORA_SOURCE_DATA "/kelvora.desktop")}) {
    // The path is wrapped in single quotes for the shell; neither path here contains one.
    const std::string command = "desktop-file-validate '" + file + "' >/dev/null 2>&1";
    // std::system returns 0 only when the validator exits with status 0.
    EXPECT_EQ(std::system(command.c_str()), 0) << file;
  }
}

}  // namespace
}  // namespace kelvora::shell
