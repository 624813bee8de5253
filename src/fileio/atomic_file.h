#pragma once
// Writes a file so that the target is replaced only once every byte is written and on disk, and
// an interrupted or failed save leaves no trace: the new file is written unnamed (O_TMPFILE) where
// the filesystem allows it, else under a short temporary name that names this process, and is
// then put in place by one rename. A process killed while its file has such a name leaves it
// behind; every save removes those of processes that no longer run from its folder. An existing
// target keeps its permissions and owner.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvora::fileio {

// Why `target` cannot be written, or empty when it can: an empty name, a folder, a special
// file, a dangling symbolic link and a read-only file are refused.
std::string targetProblem(const std::string& target);

// The folder a save of `target` writes in: that of the file a symbolic link points to.
std::string saveFolderFor(const std::string& target);

// Removes the temporaries of process `owner` from `folder` (a command that is stopped removes its
// own this way).
void removeTemporaries(const std::string& folder, pid_t owner);

class AtomicFile {
 public:
  enum class Temporary {
    Unnamed,  // O_TMPFILE, falling back to a named one where the filesystem has none
    Named,
  };

  explicit AtomicFile(const std::string& target, Temporary temporary = Temporary::Unnamed);
  ~AtomicFile();  // discards the new file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool write(const void* data, std::size_t n);
  // Writes at `offset` of the new file without moving the position write() continues from
  // (for an encoder that goes back to finish its header).
  bool writeAt(std::uint64_t offset, const void* data, std::size_t n);
  // Flushes the new file to disk; commit does it when it was not done before.
  bool sync();
  // Flushes the file to disk, puts it in place of the target and flushes the folder. False (with
  // error()) when anything failed; the target is then as it was.
  bool commit();
  // Why the save failed, in words for the user.
  const std::string& error() const { return error_; }
  // True while the new file has no name (nothing to clean up should the process die).
  bool unnamed() const { return unnamed_; }

 private:
  void fail(int err);
  void fail(const std::string& why);
  // Writes all n bytes at the file position (at < 0) or at offset `at`.
  bool writeAll(const void* data, std::size_t n, off_t at);
  // Starts the disk writing what write() appended, a stretch at a time, without waiting.
  void startWriteback();
  bool openUnnamed();
  bool openNamed();
  bool linkUnnamed(const std::string& name);

  std::string folder_;
  std::string name_;  // the target's name within folder_
  std::string temp_;  // the temporary's name within folder_, while it has one
  int dirFd_ = -1;
  bool dirSyncable_ = false;
  int fd_ = -1;
  bool unnamed_ = false;
  bool replacing_ = false;
  bool synced_ = false;
  off_t appended_ = 0;  // bytes write() has appended
  off_t flushing_ = 0;  // of which the disk was asked to write this many
  std::string error_;
};

}  // namespace kelvora::fileio
