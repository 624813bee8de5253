#pragma once
// Waiting for something another thread or process does, with a deadline in place of a guess at
// how long it takes.

#include <chrono>
#include <functional>
#include <thread>

namespace kelvora::testing {

// True once `ready` holds, false when `deadline` passes first.
inline bool waitFor(const std::function<bool()>& ready, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace kelvora::testing
