#include "fileio/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "fileio/byte_source.h"
#include "platform/processes.h"

namespace kelvora::fileio {

namespace {

// ".kelvora-<pid>-<six letters>": short whatever the target's name, and it tells which process
// owns it, so a later save can tell a leftover from a save in progress.
constexpr const char* kTempPrefix = ".kelvora-";

std::string temporaryName(pid_t owner) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string name = kTempPrefix + std::to_string(owner) + "-";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// The owner of one of our temporaries, or 0 when `name` is not one.
pid_t temporaryOwner(const char* name) {
  const std::size_t prefix = std::strlen(kTempPrefix);
  if (std::strncmp(name, kTempPrefix, prefix) != 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(name + prefix, &end, 10);
  if (end == name + prefix || *end != '-' || std::strlen(end + 1) != 6 || pid <= 0) return 0;
  return static_cast<pid_t>(pid);
}

// Removes the temporaries of `owner`, or of every process that no longer runs when owner is 0.
void removeTemporariesAt(int dirFd, pid_t owner) {
  const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t pid = temporaryOwner(entry->d_name);
    if (pid == 0) continue;
    if (owner != 0 ? pid == owner : (pid != ::getpid() && !platform::processRuns(pid)))
      ::unlinkat(dirFd, entry->d_name, 0);
  }
  ::closedir(dir);
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a save of `target` replaces: a symbolic link is followed to its file.
std::string resolvedTarget(const std::string& target) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      std::string resolved = real;
      std::free(real);
      return resolved;
    }
  }
  return target;
}

}  // namespace

std::string targetProblem(const std::string& target) {
  if (target.empty()) return "No file name was given";
  if (target.back() == '/') return std::strerror(EISDIR);
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) {
    return errno == ENOENT ? "" : std::strerror(errno);
  }
  if (S_ISLNK(st.st_mode) && ::stat(target.c_str(), &st) != 0) {
    return errno == ENOENT ? "It is a symbolic link to a file that does not exist"
                           : std::strerror(errno);
  }
  if (const std::string special = notRegularFileReason(st.st_mode); !special.empty())
    return special;
  // Root may write any file; a file without write permission is still meant to stay as it is.
  if ((st.st_mode & 0222) == 0) return "The file is read-only";
  if (::access(target.c_str(), W_OK) != 0) return std::strerror(errno);
  return "";
}

std::string saveFolderFor(const std::string& target) {
  return folderOf(resolvedTarget(target));
}

void removeTemporaries(const std::string& folder, pid_t owner) {
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return;
  removeTemporariesAt(dirFd, owner);
  ::close(dirFd);
}

AtomicFile::AtomicFile(const std::string& target, Temporary temporary) {
  if (const std::string problem = targetProblem(target); !problem.empty()) {
    fail(problem);
    return;
  }
  const std::string resolved = resolvedTarget(target);
  folder_ = folderOf(resolved);
  name_ = resolved.substr(resolved.rfind('/') == std::string::npos ? 0 : resolved.rfind('/') + 1);
  struct stat st {};
  replacing_ = ::stat(resolved.c_str(), &st) == 0;

  dirFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  dirSyncable_ = dirFd_ >= 0;
  // A folder that may be written but not listed still takes the file; it only cannot be synced.
  if (dirFd_ < 0 && errno == EACCES)
    dirFd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0) {
    fail(errno);
    return;
  }
  // What interrupted saves left here: a kill between the link and the rename of a replacing save
  // leaves a named temporary even where the file is written unnamed.
  removeTemporariesAt(dirFd_, 0);
  if (!(temporary == Temporary::Unnamed && openUnnamed()) && error_.empty()) openNamed();
  if (fd_ < 0) return;
  if (replacing_) {
    // The owner first: changing it clears the set-user-ID and set-group-ID bits.
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0) {
      // Only root may give a file away; the new file is then the saver's own.
    }
    ::fchmod(fd_, st.st_mode & 07777);
  }
}

bool AtomicFile::openUnnamed() {
  // Linking an unnamed file needs /proc (or a privilege a user does not have).
  if (::access("/proc/self/fd", X_OK) != 0) return false;
  fd_ = ::openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ >= 0) {
    unnamed_ = true;
    return true;
  }
  // Filesystems without O_TMPFILE say so in several ways; anything else is a real failure.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) fail(errno);
  return false;
}

bool AtomicFile::openNamed() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temporaryName(::getpid());
    fd_ = ::openat(dirFd_, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temp_ = name;
      return true;
    }
    if (errno != EEXIST) break;
  }
  fail(errno);
  return false;
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlinkat(dirFd_, temp_.c_str(), 0);
  if (dirFd_ >= 0) ::close(dirFd_);
}

void AtomicFile::fail(int err) {
  fail(std::string(std::strerror(err)));
}

void AtomicFile::fail(const std::string& why) {
  if (error_.empty()) error_ = why;
}

bool AtomicFile::write(const void* data, std::size_t n) {
  return writeAll(data, n, -1);
}

bool AtomicFile::writeAt(std::uint64_t offset, const void* data, std::size_t n) {
  return writeAll(data, n, static_cast<off_t>(offset));
}

bool AtomicFile::writeAll(const void* data, std::size_t n, off_t at) {
  if (fd_ < 0 || !error_.empty()) return false;
  synced_ = false;
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = at < 0 ? ::write(fd_, p, n) : ::pwrite(fd_, p, n, at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      fail(w < 0 ? errno : ENOSPC);
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
    if (at >= 0) at += w;
    if (at < 0) {
      appended_ += w;
      startWriteback();
    }
  }
  return true;
}

void AtomicFile::startWriteback() {
  // The disk writes what was appended while the rest is being written, so the sync at the end
  // waits for the last stretch only. A hint: where it fails, the sync still does it all.
  constexpr off_t kStretch = off_t{4} << 20;
  if (appended_ - flushing_ < kStretch) return;
  ::sync_file_range(fd_, flushing_, appended_ - flushing_, SYNC_FILE_RANGE_WRITE);
  flushing_ = appended_;
}

bool AtomicFile::linkUnnamed(const std::string& name) {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
  if (::linkat(AT_FDCWD, self, dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  const int err = errno;
  if (err != EEXIST) fail(err);
  errno = err;
  return false;
}

bool AtomicFile::sync() {
  if (fd_ < 0 || !error_.empty()) return false;
  if (!synced_ && ::fsync(fd_) != 0) {
    fail(errno);
    return false;
  }
  synced_ = true;
  return true;
}

bool AtomicFile::commit() {
  if (!sync()) return false;
  if (unnamed_) {
    // A new name is taken directly; an existing one is replaced by a rename, which linkat
    // cannot do.
    bool placed = !replacing_ && linkUnnamed(name_);
    if (!placed && error_.empty()) {
      for (int attempt = 0; attempt < 100 && temp_.empty() && error_.empty(); ++attempt) {
        const std::string name = temporaryName(::getpid());
        if (linkUnnamed(name)) temp_ = name;
      }
      if (temp_.empty()) {
        fail(EEXIST);
        return false;
      }
    }
    if (!error_.empty()) return false;
    unnamed_ = false;
    if (placed) {
      if (::close(fd_) != 0) fail(errno);
      fd_ = -1;
      if (dirSyncable_) ::fsync(dirFd_);
      return error_.empty();
    }
  }
  if (::close(fd_) != 0) {
    fd_ = -1;
    fail(errno);
    return false;
  }
  fd_ = -1;
  if (::renameat(dirFd_, temp_.c_str(), dirFd_, name_.c_str()) != 0) {
    fail(errno);
    return false;
  }
  temp_.clear();
  if (dirSyncable_) ::fsync(dirFd_);
  return true;
}

}  // namespace kelvora::fileio
