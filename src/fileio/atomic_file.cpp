#include "fileio/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace kelvora::fileio {

namespace {

// The permission bits a new file would get, without changing the process's umask.
mode_t newFileMode() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "Umask:") {
      unsigned mask = 022;
      status >> std::oct >> mask;
      return 0666 & ~static_cast<mode_t>(mask);
    }
  }
  return 0644;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& target) : target_(target) {
  // Saving over a symbolic link replaces the file it points to, not the link.
  std::error_code ec;
  if (std::filesystem::is_symlink(target_, ec)) {
    const auto resolved = std::filesystem::canonical(target_, ec);
    if (!ec) target_ = resolved.string();
  }
  std::vector<char> name(target_.begin(), target_.end());
  const char suffix[] = ".kelvora-XXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0) {
    fail("cannot create a file in this folder", errno);
    return;
  }
  temp_ = name.data();
  struct stat st {};
  const mode_t mode = ::stat(target_.c_str(), &st) == 0 ? (st.st_mode & 07777) : newFileMode();
  ::fchmod(fd_, mode);
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

void AtomicFile::fail(const char* what, int err) {
  if (!error_.empty()) return;
  error_ = what;
  if (err != 0) error_ += std::string(": ") + std::strerror(err);
}

bool AtomicFile::write(const void* data, std::size_t n) {
  if (fd_ < 0 || !error_.empty()) return false;
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd_, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      fail("cannot write the file", w < 0 ? errno : ENOSPC);
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool AtomicFile::commit() {
  if (fd_ < 0 || !error_.empty()) return false;
  const int rc = ::close(fd_);
  fd_ = -1;
  if (rc != 0) {
    fail("cannot write the file", errno);
    return false;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    fail("cannot replace the file", errno);
    return false;
  }
  temp_.clear();
  return true;
}

}  // namespace kelvora::fileio
