#include "fileio/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelvora::fileio {

std::size_t MemorySource::read(std::uint64_t offset, void* dst, std::size_t n) const {
  if (offset >= size_) return 0;
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
  std::memcpy(dst, data_ + offset, count);
  return count;
}

std::string notRegularFileReason(unsigned mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISDIR(mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(mode)) return "It is a named pipe (FIFO), not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "It is a device, not a regular file";
  if (S_ISSOCK(mode)) return "It is a socket, not a regular file";
  return "It is not a regular file";
}

FileSource::FileSource(const std::string& path) {
  // The type is checked before the file is opened: opening a pipe waits for a writer, and
  // opening a device may act on it.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    failure_ = std::strerror(errno);
    return;
  }
  failure_ = notRegularFileReason(st.st_mode);
  if (!failure_.empty()) return;
  // O_NONBLOCK: should the name be swapped for a pipe in between, the open still returns.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) {
    failure_ = std::strerror(errno);
    return;
  }
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    failure_ = S_ISREG(st.st_mode) ? std::strerror(errno) : notRegularFileReason(st.st_mode);
    ::close(fd_);
    fd_ = -1;
    return;
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t FileSource::read(std::uint64_t offset, void* dst, std::size_t n) const {
  if (fd_ < 0) return 0;
  auto* out = static_cast<char*>(dst);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

}  // namespace kelvora::fileio
