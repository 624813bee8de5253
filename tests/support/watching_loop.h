#pragma once
// An event loop for tests: runs a callback at each yield, so a test can see what other events
// would see in the middle of a command.

#include <functional>

#include "platform/event_loop.h"

namespace kelvora::testing {

class WatchingLoop final : public platform::EventLoop {
 public:
  void yield() override {
    ++yields;
    if (onYield) onYield();
  }
  int yields = 0;
  std::function<void()> onYield;
};

}  // namespace kelvora::testing
