#include "core/sample_store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace kelvora {

namespace {

// Stores this large are mapped directly; untouched parts of them cost no memory.
constexpr std::size_t kMapThreshold = std::size_t{4} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t wordsFor(std::int64_t upper) {
  if (upper < 0) throw std::bad_alloc();
  const auto n = static_cast<std::uint64_t>(upper) + 1;
  if (n > SIZE_MAX / sizeof(std::int16_t)) throw std::bad_alloc();
  return static_cast<std::size_t>(n);
}

// How many bytes lie from `p` to the next multiple of `alignment` (a power of two), 0 when `p`
// is one.
std::size_t bytesToBoundary(const void* p, std::size_t alignment) {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  return static_cast<std::size_t>(((at + alignment - 1) & ~(alignment - 1)) - at);
}

// Zeroed memory for n words.
std::int16_t* allocateZeroed(std::size_t n) {
  const std::size_t bytes = n * sizeof(std::int16_t);
  if (bytes < kMapThreshold) {
    auto* p = static_cast<std::int16_t*>(std::calloc(n, sizeof(std::int16_t)));
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }
  // Mapped on a huge-page boundary, so that a fill (prepareToFill) can use huge pages. The excess
  // around the aligned range is given back at once.
  const std::size_t span = bytes + kHugePage;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  char* const start = static_cast<char*>(raw);
  const std::size_t head = bytesToBoundary(start, kHugePage);
  const std::size_t kept = (bytes + 4095) & ~std::size_t{4095};
  if (head > 0) ::munmap(start, head);
  if (span > head + kept) ::munmap(start + head + kept, span - head - kept);
  return reinterpret_cast<std::int16_t*>(start + head);
}

// Grows or shrinks a mapped store of oldBytes to newBytes without moving it: a shrink gives back
// the whole pages past the new end, a growth maps new pages right after the old ones where that
// address space is free. False, nothing changed, where it is not.
bool resizeWhereItLies(std::int16_t* words, std::size_t oldBytes, std::size_t newBytes) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t oldEnd = (oldBytes + page - 1) / page * page;
  const std::size_t newEnd = (newBytes + page - 1) / page * page;
  char* const base = reinterpret_cast<char*>(words);
  if (newEnd <= oldEnd) {
    if (newEnd < oldEnd) ::munmap(base + newEnd, oldEnd - newEnd);
    return true;
  }
  void* more = ::mmap(base + oldEnd, newEnd - oldEnd, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (more == base + oldEnd) return true;
  // A kernel that does not know the flag takes the address as a hint and maps elsewhere.
  if (more != MAP_FAILED) ::munmap(more, newEnd - oldEnd);
  return false;
}

// The index past the last nonzero word of p[from..to), or `from`.
std::size_t lastNonzeroEnd(const std::int16_t* p, std::size_t from, std::size_t to) {
  while (to > from && p[to - 1] == 0) --to;
  return to;
}

// Which of `count` pages from `first` on this process ever wrote to or read (an entry of the
// kernel's page map: bit 63 present, bit 62 swapped); empty when the map cannot be read.
std::vector<bool> touchedPages(const void* first, std::size_t count, std::size_t pageSize) {
  std::vector<bool> touched;
  const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return touched;
  constexpr std::size_t kBatch = 4096;
  std::vector<std::uint64_t> entries(kBatch);
  const auto firstPage = reinterpret_cast<std::uintptr_t>(first) / pageSize;
  touched.reserve(count);
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(kBatch, count - done);
    const auto offset = static_cast<off_t>((firstPage + done) * sizeof(std::uint64_t));
    const ssize_t got = ::pread(fd, entries.data(), n * sizeof(std::uint64_t), offset);
    if (got != static_cast<ssize_t>(n * sizeof(std::uint64_t))) {
      touched.clear();
      break;
    }
    for (std::size_t i = 0; i < n; ++i) touched.push_back((entries[i] >> 62) != 0);
    done += n;
  }
  ::close(fd);
  return touched;
}

}  // namespace

std::size_t SampleStore::nonzeroEnd(std::size_t from) const {
  if (from >= size_) return from;
  const std::int16_t* p = words_.get();
  const std::size_t bytes = size_ * sizeof(std::int16_t);
  // A view or a small store starts anywhere in a page that others may have written.
  if (view_ || bytes < kMapThreshold) return lastNonzeroEnd(p, from, size_);
  // A large store is a mapping of its own, starting on a page: a page neither present nor
  // swapped out was never written and holds zeros.
  const auto pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t wordsPerPage = pageSize / sizeof(std::int16_t);
  const std::size_t firstPage = from / wordsPerPage;
  const std::size_t pages = (size_ + wordsPerPage - 1) / wordsPerPage - firstPage;
  const std::vector<bool> touched = touchedPages(p + firstPage * wordsPerPage, pages, pageSize);
  if (touched.empty()) return lastNonzeroEnd(p, from, size_);
  for (std::size_t k = pages; k-- > 0;) {
    if (!touched[k]) continue;
    const std::size_t begin = std::max(from, (firstPage + k) * wordsPerPage);
    const std::size_t end = std::min(size_, (firstPage + k + 1) * wordsPerPage);
    const std::size_t found = lastNonzeroEnd(p, begin, end);
    if (found > begin) return found;
  }
  return from;
}

void SampleStore::Free::operator()(std::int16_t* p) const {
  if (handedOver) return;
  const std::size_t bytes = words * sizeof(std::int16_t);
  if (bytes < kMapThreshold)
    std::free(p);
  else
    ::munmap(p, bytes);
}

void SampleStore::prepareToFill(std::size_t words, std::size_t first) {
  if (size_ * sizeof(std::int16_t) < kMapThreshold || first >= size_) return;
  words = std::min(words, size_ - first);
  // Whole pages only: the advice wants a page-aligned start, and a page shared with the words
  // around the range is left to fault in as usual.
  char* const begin = reinterpret_cast<char*>(words_.get() + first);
  const std::size_t bytes = words * sizeof(std::int16_t);
  char* const pageBegin = begin + bytesToBoundary(begin, 4096);
  char* const pageEnd = begin + bytes - (reinterpret_cast<std::uintptr_t>(begin + bytes) & 4095);
  if (pageEnd <= pageBegin) return;
  // The whole huge pages inside the range are taken as such: the fill then faults in and clears
  // one 2 MiB page where it would take 512 small ones. Only the range the fill writes is marked,
  // so the words around it (the silent half of a load) still cost no memory.
  char* const hugeBegin = pageBegin + bytesToBoundary(pageBegin, kHugePage);
  char* const hugeEnd = pageEnd - (reinterpret_cast<std::uintptr_t>(pageEnd) & (kHugePage - 1));
  if (hugeEnd > hugeBegin)
    ::madvise(hugeBegin, static_cast<std::size_t>(hugeEnd - hugeBegin), MADV_HUGEPAGE);
  // One call maps every page the fill will touch, instead of one fault per page during it. Older
  // kernels refuse either advice; the fill then faults the pages in as usual.
  ::madvise(pageBegin, static_cast<std::size_t>(pageEnd - pageBegin), MADV_POPULATE_WRITE);
}

SampleStore::SampleStore(const SampleStore& other) {
  *this = other;
}

SampleStore& SampleStore::operator=(const SampleStore& other) {
  if (this == &other) return *this;
  if (other.size_ == 0) {
    words_.reset();
    size_ = 0;
    return *this;
  }
  dimension(other.upper());
  std::memcpy(words_.get(), other.words_.get(), size_ * sizeof(std::int16_t));
  return *this;
}

void SampleStore::dimension(std::int64_t upper) {
  const std::size_t n = wordsFor(upper);
  words_.reset();
  size_ = 0;
  words_ = Words(allocateZeroed(n), Free{n, false});
  size_ = n;
  view_ = false;
}

void SampleStore::viewOf(const SampleStore& source, std::size_t first, std::size_t count) {
  if (first > source.size_ || count > source.size_ - first)
    throw std::out_of_range("view beyond the sample store");
  words_ = Words(source.words_, source.words_.get() + first);
  size_ = count;
  view_ = true;
}

void SampleStore::redimPreserve(std::int64_t upper) {
  const std::size_t n = wordsFor(upper);
  Words fresh(allocateZeroed(n), Free{n, false});
  if (words_) std::memcpy(fresh.get(), words_.get(), std::min(n, size_) * sizeof(std::int16_t));
  words_ = std::move(fresh);
  size_ = n;
  view_ = false;
}

void SampleStore::resize(std::int64_t upper) {
  const std::size_t n = wordsFor(upper);
  const std::size_t oldBytes = size_ * sizeof(std::int16_t);
  const std::size_t newBytes = n * sizeof(std::int16_t);
  // Only memory this store alone holds may move: a playing buffer or a view may still read it.
  if (!words_ || view_ || words_.use_count() != 1 || oldBytes < kMapThreshold ||
      newBytes < kMapThreshold) {
    redimPreserve(upper);
    return;
  }
  void* p = ::mremap(words_.get(), oldBytes, newBytes, MREMAP_MAYMOVE);
  // A fill that asked for huge pages split the mapping into parts, and a remap takes one part
  // only: the store then changes size where it lies, or failing that is copied.
  if (p == MAP_FAILED && errno == EFAULT) {
    if (!resizeWhereItLies(words_.get(), oldBytes, newBytes)) {
      redimPreserve(upper);
      return;
    }
    p = words_.get();
  }
  if (p == MAP_FAILED) throw std::bad_alloc();
  std::get_deleter<Free>(words_)->handedOver = true;
  words_ = Words(static_cast<std::int16_t*>(p), Free{n, false});
  if (n > size_) {
    // Pages added by the remap are zero, but the rest of the old last page still holds whatever
    // an earlier, longer store left there.
    const auto kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t pageEnd = std::min((oldBytes + kPage - 1) / kPage * kPage, newBytes);
    std::memset(reinterpret_cast<char*>(p) + oldBytes, 0, pageEnd - oldBytes);
  }
  size_ = n;
}

}  // namespace kelvora
