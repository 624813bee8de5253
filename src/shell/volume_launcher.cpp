#include "shell/volume_launcher.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kelvora::shell {

std::vector<std::vector<std::string>> volumeControlCandidates(VolumeControl which) {
  const bool playback = which == VolumeControl::Playback;
  return {
      {"pavucontrol", playback ? "--tab=3" : "--tab=4"},
      {"pwvucontrol"},
      {"gnome-control-center", "sound"},
      {"systemsettings", "kcm_pulseaudio"},
  };
}

std::string triedControlsText(VolumeControl which) {
  std::string names;
  for (const auto& argv : volumeControlCandidates(which))
    names += (names.empty() ? "" : ", ") + argv.front();
  return "Tried: " + names + ".";
}

std::filesystem::path findOnPath(const std::string& name, const std::string& searchPath) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  std::size_t start = 0;
  while (start <= searchPath.size()) {
    const std::size_t end = std::min(searchPath.find(':', start), searchPath.size());
    // An empty entry is the current folder, as the shell reads it.
    const std::string folder = end > start ? searchPath.substr(start, end - start) : ".";
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return {};
}

bool startDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  // Everything the children need is made before fork: after it only async-signal-safe calls.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Descriptors below this are closed in the program when close_range is not there.
  rlimit files{};
  const int highest = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < 65536
                          ? static_cast<int>(files.rlim_cur)
                          : 65536;
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull < 0) return false;
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    ::close(devNull);
    return false;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(devNull);
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    // The middle process leaves at once, so the program is adopted by init and never becomes a
    // zombie of the editor's.
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      // Nothing of the editor's stays open in the program: its standard streams are /dev/null
      // and every other descriptor (sound devices, sockets, the files being written) closes on
      // exec, the report pipe's end with them.
      for (int fd = 0; fd < 3; ++fd) ::dup2(devNull, fd);
      if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < highest; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
      ::execv(args[0], args.data());
      const int err = errno;
      (void)!::write(report[1], &err, sizeof err);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  ::close(devNull);
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes without data when execv succeeded.
  int err = 0;
  ssize_t got;
  while ((got = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

bool launchVolumeControl(VolumeControl which, platform::Prompts& prompts) {
  const char* path = std::getenv("PATH");
  return launchVolumeControl(which, prompts, path != nullptr ? path : "/usr/bin:/bin",
                             startDetached);
}

bool launchVolumeControl(VolumeControl which, platform::Prompts& prompts,
                         const std::string& searchPath, const ProgramStarter& start) {
  for (std::vector<std::string> argv : volumeControlCandidates(which)) {
    const std::filesystem::path program = findOnPath(argv.front(), searchPath);
    if (program.empty()) continue;
    argv.front() = program.string();
    if (start(argv)) return true;
  }
  const std::string message =
      which == VolumeControl::Playback ? kNoPlaybackControl : kNoRecordControl;
  prompts.message(message + "\n" + triedControlsText(which));
  return false;
}

}  // namespace kelvora::shell
