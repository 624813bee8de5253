/*
 * Builds and installs the playlist file association for a freedesktop desktop.
 * writePlaylistAssociation takes the MIME package and the desktop entry from the free text
 * builders, writes each whole under dataHome_, and then hands the two cache-rebuild commands to
 * the injected runner. runQuietly is that runner by default: it spawns the tool with its output
 * discarded and waits for it.
 */
#include "shell/xdg_file_association.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "fileio/atomic_file.h"

// Passed to posix_spawnp so the cache tools get the editor's own environment, PATH included.
extern char** environ;

namespace kelvora::shell {

namespace {

// Characters that make a desktop entry's Exec argument need quotes.
constexpr const char* kExecReserved = " \t\n\"'\\><~|&;$*?#()`";

// Through a temporary file, so a desktop scanning the folder never sees half an entry.
void writeText(const std::filesystem::path& path, const std::string& text) {
  std::error_code ec;
  // A failure here is not reported; the write below is still tried.
  std::filesystem::create_directories(path.parent_path(), ec);
  fileio::AtomicFile file(path.string());
  // commit is called only after the whole text was written.
  if (file.write(text.data(), text.size())) file.commit();
}

}  // namespace

void runQuietly(const std::vector<std::string>& argv) {
  if (argv.empty()) return;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // File actions run in order, so this dup2 must come after stdout is opened on /dev/null for
  // stderr to follow it there.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The spawn failed, for example because the program is not on PATH: there is no child to wait
  // for.
  if (rc != 0) return;
  int status = 0;
  // Waiting makes the first tool finish before the caller runs the second; an interrupted wait is
  // retried.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

std::filesystem::path currentExecutable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  // An empty path on failure makes playlistDesktopEntry fall back to the bare program name.
  return ec ? std::filesystem::path() : path;
}

std::string playlistMimePackage() {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"") +
         kPlaylistMimeType +
         "\">\n"
         "    <comment>Play List for Kelvora</comment>\n"
         "    <sub-class-of type=\"text/plain\"/>\n"
         "    <icon name=\"" +
         kPlaylistIcon +
         "\"/>\n"
         "    <glob pattern=\"*.plf\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

std::string desktopExecArgument(const std::string& arg) {
  std::string field;  // "%" starts a field code, so a literal one is doubled
  for (char c : arg) {
    field += c;
    if (c == '%') field += '%';
  }
  std::string quoted;
  // Example: "/opt/my app/kelvora" holds a space, so it becomes "\"/opt/my app/kelvora\"" before
  // the entry's escapes.
  if (field.find_first_of(kExecReserved) == std::string::npos) {
    quoted = field;
  } else {
    quoted = "\"";
    for (char c : field) {
      // Inside double quotes these four characters keep their literal meaning only with a
      // backslash. Example: a"b becomes "a\"b", and the loop below then doubles that backslash to
      // "a\\"b".
      if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
      quoted += c;
    }
    quoted += '"';
  }
  // The Exec value is a string value of the entry, whose own escapes come last.
  std::string out;
  for (char c : quoted) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string playlistDesktopEntry(const std::filesystem::path& executable) {
  // Without a known path the installed program is looked up on PATH.
  const std::string program = executable.empty() ? "kelvora" : executable.string();
  // " %f" follows the quoted program unquoted, so the desktop puts the one chosen file path there
  // as a separate argument.
  return std::string(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Kelvora\n"
             "Exec=") +
         desktopExecArgument(program) +
         " %f\n"
         "Icon=" +
         kPlaylistIcon +
         "\n"
         "MimeType=" +
         kPlaylistMimeType +
         ";\n"
         "NoDisplay=true\n"
         "Terminal=false\n";
}

XdgFileAssociation::XdgFileAssociation(std::filesystem::path executable,
                                       std::filesystem::path dataHome, CommandRunner run)
    : executable_(std::move(executable)), dataHome_(std::move(dataHome)), run_(std::move(run)) {}

std::filesystem::path XdgFileAssociation::mimePackagePath() const {
  return dataHome_ / "mime" / "packages" / "kelvora-playlist.xml";
}

std::filesystem::path XdgFileAssociation::desktopEntryPath() const {
  return dataHome_ / "applications" / "kelvora-playlist.desktop";
}

void XdgFileAssociation::writePlaylistAssociation() {
  // A relative folder would land wherever the program was started from.
  if (dataHome_.empty() || dataHome_.is_relative()) return;
  writeText(mimePackagePath(), playlistMimePackage());
  writeText(desktopEntryPath(), playlistDesktopEntry(executable_));
  // Run only after both files are written, so the rebuilt caches include the new package and
  // entry.
  run_({"update-mime-database", (dataHome_ / "mime").string()});
  run_({"update-desktop-database", (dataHome_ / "applications").string()});
}

}  // namespace kelvora::shell
