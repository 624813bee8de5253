#pragma once
// The frame of a command that changes or replaces the document, built from the platform services
// the entry point hands it.

#include "core/app_state.h"
#include "core/wait_panel.h"
#include "platform/services.h"

namespace kelvora::document {

// Playback stops, the wait panel shows (and is painted) until the returned guard goes out of
// scope.
[[nodiscard]] inline WaitPanelGuard beginDocumentCommand(AppState& state,
                                                         platform::Services& services) {
  services.stopPlayback();
  return WaitPanelGuard(state, [&loop = services.loop] { loop.yield(); });
}

// What a command says when the store cannot grow for it, and it stops.
inline void sayOutOfMemory(platform::Services& services) {
  services.prompts.message("Out of memory", platform::Buttons::Ok, platform::Icon::Warning);
}

// The wait panel alone, for a step that must not stop playback.
[[nodiscard]] inline WaitPanelGuard showWaitPanel(AppState& state, platform::Services& services) {
  return WaitPanelGuard(state, [&loop = services.loop] { loop.yield(); });
}

}  // namespace kelvora::document
