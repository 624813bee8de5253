#pragma once
// What a window's parts need to run commands: the state, the services and the two ways of running
// a command, each followed by bringing the window up to date.

#include <functional>

#include "core/app_state.h"
#include "platform/services.h"
#include "scope/frame.h"

namespace kelvora::ui {

struct Commands {
  AppState& state;
  platform::Services& services;
  scope::ScopeState& scope;
  // Runs a command that may change samples, format or view, then redraws the scope.
  std::function<void(const std::function<void()>&)> run;
  // Runs a scope command (it redraws itself), then shows the result.
  std::function<void(const std::function<void()>&)> runScope;
  // Shows the state as it stands, keeping what the user is typing into the scope's boxes.
  std::function<void()> refresh;
};

}  // namespace kelvora::ui
