#pragma once
// Random-access bytes of an input file. Readers parse through this so the same code runs on a
// file (for Open) and on a memory buffer (for the fuzzers and tests).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvora::fileio {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Copies up to n bytes from `offset`; returns how many arrived (fewer only at the end or on a
  // read error).
  virtual std::size_t read(std::uint64_t offset, void* dst, std::size_t n) const = 0;

  // Exactly n bytes or false.
  bool readExact(std::uint64_t offset, void* dst, std::size_t n) const {
    return read(offset, dst, n) == n;
  }
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t size() const override { return size_; }
  std::size_t read(std::uint64_t offset, void* dst, std::size_t n) const override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// Why a file of this type (st_mode) is not read or replaced: folders, pipes, devices and sockets
// are refused at once, since reading a pipe or a device may block forever. Empty for a regular
// file.
std::string notRegularFileReason(unsigned mode);

// A regular file opened for reading. Anything that cannot be opened or is not a regular file
// reads as empty, and failure() says why.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(const std::string& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // Why the file could not be opened (the system's words, or the kind of special file).
  const std::string& failure() const { return failure_; }
  std::uint64_t size() const override { return size_; }
  std::size_t read(std::uint64_t offset, void* dst, std::size_t n) const override;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string failure_;
};

}  // namespace kelvora::fileio
