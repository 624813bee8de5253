/*
 * Writes, reads and houses the record files of the undo history. A RecordWriter writes the words
 * first into a new temporary file, just past the header's place, and `finish` then writes the
 * header with both checksums, closes the file and renames it into place. A RecordReader accepts a
 * record only if it is this user's regular file with a valid header checksum and an exact size,
 * and `read` checks the words against their sum. UndoFolder gives each run its own locked `run-`
 * folder under the data folder's `undo` subfolder, removing folders whose lock no run holds, all
 * under one sweep lock.
 */
#include "document/undo_records.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace kelvora::document {

namespace {

constexpr std::array<char, 8> kMagic = {'K', 'V', 'U', 'N', 'D', 'O', '2', '\n'};
constexpr const char* kUndoSubfolder = "undo";
constexpr const char* kSweepLock = ".lock";  // held while folders are removed or made
constexpr const char* kRunPrefix = "run-";

// The file starts with this header at offset 0 and the words follow it directly, so
// `sizeof(FileHeader)` is where both writer and reader put the words.
struct FileHeader {
  std::array<char, 8> magic = kMagic;
  std::uint64_t headerSum = 0;  // of the record's header, so a damaged shape is never applied
  RecordHeader record;
};

// The header's own bytes are summed as 16-bit words; the assertion keeps that count exact.
std::uint64_t headerChecksum(const RecordHeader& record) {
  static_assert(sizeof(RecordHeader) % sizeof(std::int16_t) == 0);
  return wordsChecksum(reinterpret_cast<const std::int16_t*>(&record),
                       sizeof record / sizeof(std::int16_t));
}

// Big writes and reads go in pieces the kernel takes whole.
constexpr std::size_t kPiece = std::size_t{1} << 30;

// Retries a call cut short by a signal and carries on after a partial write. A write of zero bytes
// is reported as ENOSPC, so `withReason` still has a cause to name.
bool writeAll(int fd, const void* data, std::size_t size, off_t offset) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t w = ::pwrite(fd, p, std::min(size, kPiece), offset);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      return false;
    }
    p += w;
    size -= static_cast<std::size_t>(w);
    offset += w;
  }
  return true;
}

// A read of zero bytes means the file ended before `size` bytes arrived, which counts as failure.
bool readAll(int fd, void* data, std::size_t size, off_t offset) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t r = ::pread(fd, p, std::min(size, kPiece), offset);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    size -= static_cast<std::size_t>(r);
    offset += r;
  }
  return true;
}

// Reads errno, so it must run before any other call can change it.
std::string withReason(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

std::filesystem::path undoRoot(const std::filesystem::path& dataFolder) {
  return dataFolder / kUndoSubfolder;
}

// The lock that makes removing ended runs' folders and making a new one one step for each run.
int lockSweep(const std::filesystem::path& root) {
  // Waits for a blocking exclusive lock, retrying when a signal interrupts it; -1 only when the
  // lock file cannot be opened.
  const int fd = ::open((root / kSweepLock).c_str(),
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) return -1;
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  return fd;
}

// Only real `run-` directories are considered. A folder whose lock can be taken without waiting
// belongs to no live run and is removed. An iteration error ends the sweep quietly.
void removeEnded(const std::filesystem::path& root) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kRunPrefix, 0) != 0 || !it->is_directory() || it->is_symlink()) continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // A running program holds its folder's lock; a free lock is a leftover.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code ignored;
      std::filesystem::remove_all(it->path(), ignored);
    }
    ::close(fd);
  }
}

}  // namespace

DocumentShape shapeOf(const Document& doc) {
  DocumentShape s;
  s.storeWords = static_cast<std::int64_t>(doc.samples.size());
  copyShapeFields(doc, s);
  return s;
}

bool sameLayout(const DocumentShape& a, const DocumentShape& b) {
  return a.storeWords == b.storeWords && a.lastWord == b.lastWord && a.audioBytes == b.audioBytes &&
         a.bitsPerSample == b.bitsPerSample && a.channels == b.channels &&
         a.sampleRate == b.sampleRate;
}

// Bytes past the last whole 32-byte block go into lane 0 one at a time, and the word count is
// mixed in at the end. For example, 20 words are 40 bytes: one block over all four lanes, then 8
// single bytes into lane 0.
std::uint64_t wordsChecksum(const std::int16_t* words, std::size_t count) {
  // Four independent lanes of FNV-1a over 64-bit pieces: each step is a bijection of its lane, so
  // any one word changed changes the result, and the lanes run side by side.
  constexpr std::uint64_t kPrime = 0x100000001b3u;
  std::uint64_t lane[4] = {0xcbf29ce484222325u, 0x84222325cbf29ce4u, 0x9e3779b97f4a7c15u,
                           0xc2b2ae3d27d4eb4fu};
  const auto* bytes = reinterpret_cast<const unsigned char*>(words);
  const std::size_t size = count * sizeof(std::int16_t);
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    for (int k = 0; k < 4; ++k) {
      std::uint64_t v = 0;
      std::memcpy(&v, bytes + i + 8 * k, 8);
      lane[k] = (lane[k] ^ v) * kPrime;
    }
  }
  for (; i < size; ++i) lane[0] = (lane[0] ^ bytes[i]) * kPrime;
  std::uint64_t sum = count;
  for (const std::uint64_t l : lane) sum = (sum ^ l ^ (l >> 29)) * kPrime;
  return sum;
}

// The record exists only as `<name>.new` until `finish` renames it. With an empty folder nothing
// is opened and every later call fails.
RecordWriter::RecordWriter(const std::string& folder, const std::string& name)
    : temp_(folder + "/" + name + ".new"), path_(folder + "/" + name) {
  if (folder.empty()) {
    error_ = "there is no folder to keep the undo data in";
    return;
  }
  // Only ever a new file of this user's own, readable by no one else, never through a link.
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) fail("cannot create the undo data");
}

// An fd still open here means `finish` never completed, so the partial temporary file is removed;
// a finished record stays.
RecordWriter::~RecordWriter() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

// Keeps the first error only, so a later failure cannot hide the cause; it always returns false.
bool RecordWriter::fail(const char* what) {
  if (error_.empty()) error_ = withReason(what);
  return false;
}

// Must come before `finish`: the count and checksum it keeps are what `finish` puts into the
// header.
bool RecordWriter::writeWords(const std::int16_t* words, std::size_t count) {
  if (fd_ < 0) return false;
  words_ = count;
  sum_ = wordsChecksum(words, count);
  if (!writeAll(fd_, words, count * sizeof(std::int16_t), sizeof(FileHeader)))
    return fail("cannot write the undo data");
  return true;
}

// The header goes in last and the rename comes after close, so a file under the record's name is
// always complete. Its size is the header plus two bytes per word; 1000 words give
// `sizeof(FileHeader)` + 2000.
bool RecordWriter::finish(RecordHeader header) {
  if (fd_ < 0 || !error_.empty()) return false;
  FileHeader file;
  file.record = header;
  file.record.words = words_;
  file.record.wordsSum = sum_;
  file.headerSum = headerChecksum(file.record);
  if (!writeAll(fd_, &file, sizeof file, 0)) return fail("cannot write the undo data");
  const int rc = ::close(fd_);
  // Cleared before the result is checked, so the destructor neither closes the fd again nor
  // unlinks the file.
  fd_ = -1;
  if (rc != 0 || ::rename(temp_.c_str(), path_.c_str()) != 0) {
    fail("cannot write the undo data");
    ::unlink(temp_.c_str());
    return false;
  }
  bytes_ = sizeof file + words_ * sizeof(std::int16_t);
  return true;
}

RecordReader::RecordReader(const std::string& path) {
  // This user's own regular file, not a link (nor a FIFO, which would block the open).
  fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  FileHeader file;
  // Checks run in order, and `header_` is set only when every one passes; otherwise `error_` holds
  // the first cause.
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
    error_ = errno == ELOOP ? "the undo data is a symbolic link"
                            : withReason("the undo data cannot be read");
  } else if (!S_ISREG(st.st_mode)) {
    error_ = "the undo data is not a regular file";
  } else if (st.st_uid != ::geteuid()) {
    error_ = "the undo data belongs to another user";
  } else if (static_cast<std::size_t>(st.st_size) < sizeof file ||
             !readAll(fd_, &file, sizeof file, 0) || file.magic != kMagic ||
             file.headerSum != headerChecksum(file.record)) {
    error_ = "the undo data is damaged";
  } else if (file.record.words > (static_cast<std::uint64_t>(st.st_size) - sizeof file) / 2 ||
             static_cast<std::uint64_t>(st.st_size) != sizeof file + 2 * file.record.words) {
    error_ = "the undo data is incomplete";
  } else {
    header_ = file.record;
  }
}

RecordReader::~RecordReader() {
  if (fd_ >= 0) ::close(fd_);
}

// `out` must hold `header().words` words; a failed open returns its error without reading.
std::string RecordReader::read(std::int16_t* out) {
  if (!error_.empty()) return error_;
  const std::size_t count = header_.words;
  if (!readAll(fd_, out, count * sizeof(std::int16_t), sizeof(FileHeader)))
    return "the undo data is incomplete";
  if (wordsChecksum(out, count) != header_.wordsSum) return "the undo data is damaged";
  return {};
}

// The sweep lock is held across both the removal and the creation, so another run starting at the
// same time cannot take the new folder for a leftover before it is locked.
UndoFolder::UndoFolder(const std::filesystem::path& dataFolder) {
  const std::filesystem::path root = undoRoot(dataFolder);
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  const int sweep = lockSweep(root);
  if (sweep < 0) {
    error_ = withReason("cannot use the undo folder");
    return;
  }
  removeEnded(root);
  std::string name = (root / (std::string(kRunPrefix) + "XXXXXX")).string();
  if (::mkdtemp(name.data()) == nullptr) {
    error_ = withReason("cannot make the undo folder");
  } else {
    lockFd_ = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The folder's lock stays held through `lockFd_` for this run's life; that held lock is what
    // keeps other runs from removing the folder.
    if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
      path_ = name;
    } else {
      error_ = withReason("cannot lock the undo folder");
      std::filesystem::remove_all(name, ec);
    }
  }
  ::close(sweep);
}

// The folder is removed before its lock is released.
UndoFolder::~UndoFolder() {
  if (!path_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  if (lockFd_ >= 0) ::close(lockFd_);
}

void removeEndedUndoFolders(const std::filesystem::path& dataFolder) {
  const std::filesystem::path root = undoRoot(dataFolder);
  const int sweep = lockSweep(root);
  if (sweep < 0) return;
  removeEnded(root);
  ::close(sweep);
}

std::uint64_t defaultUndoLimit(const std::string& folder) {
  constexpr std::uint64_t kMost = std::uint64_t{2} << 30;
  struct statvfs fs {};
  if (folder.empty() || ::statvfs(folder.c_str(), &fs) != 0) return kMost;
  const std::uint64_t free = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
  return std::min(kMost, free / 10);
}

}  // namespace kelvora::document
