#pragma once
// The document's sample store: one contiguous array of 16-bit words indexed 0..upper.
//
// Storage is zeroed lazily by the system, so a freshly dimensioned store costs no resident memory
// until it is written: a WAV load dimensions the store by its byte count, twice the words the
// audio needs, and the silent half never touches a page.
//
// The memory is held by shared ownership, so a reader on another thread (a playing sound buffer)
// can keep the words it plays alive after the store has been dimensioned afresh. Sharing does not
// copy: whoever changes the words in place must first make the readers stop (playback stops
// before every command that changes the document).

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelvora {

class SampleStore {
 public:
  SampleStore() = default;
  SampleStore(const SampleStore& other);
  SampleStore& operator=(const SampleStore& other);
  SampleStore(SampleStore&&) noexcept = default;
  SampleStore& operator=(SampleStore&&) noexcept = default;

  // Discards the contents and makes indices 0..upper valid, all zero. Throws std::bad_alloc.
  void dimension(std::int64_t upper);
  // Makes indices 0..upper valid keeping the words that fit; new words are zero.
  void redimPreserve(std::int64_t upper);

  // Makes indices 0..upper valid keeping the words that fit, like redimPreserve, but moves the
  // words only when it must: a large store shrinks and grows in place or by remapping its pages.
  void resize(std::int64_t upper);

  // About to write words first..first+words-1 at once (a load): make them resident in one step.
  void prepareToFill(std::size_t words, std::size_t first = 0);

  // The index past the last word from `from` on that is not zero (`from` when none is). Pages
  // of a large store that were never written are known to be zero and are not read, so asking
  // about the silent half of a load makes none of it resident.
  std::size_t nonzeroEnd(std::size_t from) const;

  // A share of the whole memory: it stays valid, unchanged by a later dimension of this store.
  std::shared_ptr<const std::int16_t> share() const { return words_; }
  // Makes this store a view of `count` words of `source` from `first` on: no copy, and a write
  // through either one is seen in both. Throws std::out_of_range beyond `source`.
  void viewOf(const SampleStore& source, std::size_t first, std::size_t count);

  std::int64_t upper() const { return static_cast<std::int64_t>(size_) - 1; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  std::int16_t& operator[](std::size_t i) { return words_.get()[i]; }
  std::int16_t operator[](std::size_t i) const { return words_.get()[i]; }
  std::int16_t* data() { return words_.get(); }
  const std::int16_t* data() const { return words_.get(); }
  std::int16_t* begin() { return data(); }
  std::int16_t* end() { return data() + size_; }
  const std::int16_t* begin() const { return data(); }
  const std::int16_t* end() const { return data() + size_; }

 private:
  struct Free {
    std::size_t words;  // no initializer: it would hide the default constructor here
    bool handedOver;    // the pages were remapped elsewhere; nothing is left to free
    void operator()(std::int16_t* p) const;
  };
  using Words = std::shared_ptr<std::int16_t>;
  Words words_;
  std::size_t size_ = 0;
  bool view_ = false;  // part of another store's memory (viewOf)
};

}  // namespace kelvora
