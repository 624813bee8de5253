#pragma once
// Long loops yield to the event loop by the clock, not by the amount of work: the loop calls the
// pacer once per block (a few thousand frames), the pacer reads the clock and yields only when
// `interval` has passed since the last yield. The window stays served every few tens of
// milliseconds on any machine, and a fast machine does not pay for yields it does not need.

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/event_loop.h"

namespace kelvora::platform {

class PacedYield {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kInterval{30};

  explicit PacedYield(
      EventLoop& loop, std::chrono::milliseconds interval = kInterval,
      Clock clock = [] { return std::chrono::steady_clock::now(); })
      : loop_(loop), interval_(interval), clock_(std::move(clock)), last_(clock_()) {}

  // A block of work is done: yields when the interval has passed.
  void operator()() {
    if (clock_() - last_ < interval_) return;
    now();
  }

  // Yields at once: before a step that cannot be split (freeing a large store), so the step's
  // own time is the whole gap, not the interval's rest on top of it.
  void now() {
    loop_.yield();
    last_ = clock_();
  }

 private:
  EventLoop& loop_;
  std::chrono::milliseconds interval_;
  Clock clock_;
  std::chrono::steady_clock::time_point last_;
};

// Runs `work(begin, end)` over 0..count-1 in blocks of `block`, with the pacer between blocks.
template <class Work>
void inPacedBlocks(std::int64_t count, std::int64_t block, PacedYield& pace, Work&& work) {
  for (std::int64_t begin = 0; begin < count; begin += block) {
    const std::int64_t end = begin + block < count ? begin + block : count;
    work(begin, end);
    pace();
  }
}

}  // namespace kelvora::platform
