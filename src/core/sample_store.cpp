#include "core/sample_store.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kelvora {

namespace {
std::size_t wordsFor(std::int64_t upper) {
  if (upper < 0) throw std::bad_alloc();
  const auto n = static_cast<std::uint64_t>(upper) + 1;
  if (n > SIZE_MAX / sizeof(std::int16_t)) throw std::bad_alloc();
  return static_cast<std::size_t>(n);
}
}  // namespace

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
  auto* p = static_cast<std::int16_t*>(std::calloc(n, sizeof(std::int16_t)));
  if (p == nullptr) throw std::bad_alloc();
  words_.reset(p);
  size_ = n;
}

void SampleStore::redimPreserve(std::int64_t upper) {
  const std::size_t n = wordsFor(upper);
  auto* p = static_cast<std::int16_t*>(std::calloc(n, sizeof(std::int16_t)));
  if (p == nullptr) throw std::bad_alloc();
  if (words_) std::memcpy(p, words_.get(), std::min(n, size_) * sizeof(std::int16_t));
  words_.reset(p);
  size_ = n;
}

}  // namespace kelvora
