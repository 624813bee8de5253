#pragma once
// The platform interfaces a command may use, bundled so that one argument carries them.
// The entry point owns the implementations; tests pass doubles.

#include "platform/event_loop.h"
#include "platform/prompts.h"

namespace kelvora::platform {

struct Services {
  Prompts& prompts;
  EventLoop& loop;
};

}  // namespace kelvora::platform
