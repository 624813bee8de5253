#pragma once
// Writes a file through a temporary file beside it that replaces the target only once every byte
// is written, so a failed save leaves an existing file as it was.

#include <cstddef>
#include <string>

namespace kelvora::fileio {

class AtomicFile {
 public:
  explicit AtomicFile(const std::string& target);
  ~AtomicFile();  // removes the temporary file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool write(const void* data, std::size_t n);
  // Flushes, closes and renames over the target. False (with error()) when anything failed.
  bool commit();
  // Why the save failed, in words for the user.
  const std::string& error() const { return error_; }

 private:
  void fail(const char* what, int err);

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  std::string error_;
};

}  // namespace kelvora::fileio
