#pragma once
// Long commands yield to the event loop so the window repaints (the wait panel first of all)
// and other events run in the middle of the command.

namespace kelvora::platform {

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  virtual void yield() = 0;
  // For a wait that lasts until the user acts (a chooser that stays open): serves events,
  // sleeping until one arrives, so an idle wait does not keep a core busy. Where there is nothing
  // to sleep on it is one yield.
  virtual void waitForEvents() { yield(); }
};

// For batch use and tests: there is nothing to repaint.
class NoEventLoop final : public EventLoop {
 public:
  void yield() override {}
};

}  // namespace kelvora::platform
