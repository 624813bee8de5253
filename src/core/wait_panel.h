#pragma once
// The wait panel ("One moment please..." / "Working...") of a command that works on the whole
// document. The guard shows the panel and yields once so that it is painted; leaving the scope,
// on any path, hides it and yields again so the window shows the result.

#include <functional>
#include <utility>

#include "core/app_state.h"

namespace kelvora {

class WaitPanelGuard {
 public:
  WaitPanelGuard(AppState& state, std::function<void()> yield)
      : state_(state), yield_(std::move(yield)) {
    state_.waitPanelVisible = true;
    if (yield_) yield_();
  }
  ~WaitPanelGuard() {
    state_.waitPanelVisible = false;
    if (yield_) yield_();
  }
  WaitPanelGuard(const WaitPanelGuard&) = delete;
  WaitPanelGuard& operator=(const WaitPanelGuard&) = delete;

 private:
  AppState& state_;
  std::function<void()> yield_;
};

}  // namespace kelvora
