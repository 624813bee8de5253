#pragma once
// The player of the batch tool's sound commands, which have no window.

#include <memory>

#include "audio/player.h"
#include "platform/media_layer.h"
#include "platform/sound_device.h"

namespace kelvora::cli {

// The sound device play and playlist play through; nothing, with why said on stderr, when it
// cannot be opened.
std::unique_ptr<platform::SoundDevice> openOutputDevice();

// audio::Player without a window: nothing redraws when its tick says the view paged. Every command
// that plays or records builds its player here and nowhere else.
struct WindowlessPlayer {
  WindowlessPlayer(platform::SoundDevice& device, platform::MediaLayer& media);

  audio::Player player;
};

}  // namespace kelvora::cli
