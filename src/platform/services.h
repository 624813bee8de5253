#pragma once
// The platform interfaces a command may use, bundled so that one argument carries them.
// The entry point owns the implementations; tests pass doubles.

#include <functional>

#include "platform/audio_decoder.h"
#include "platform/event_loop.h"
#include "platform/media_layer.h"
#include "platform/prompts.h"

namespace kelvora::platform {

struct Services {
  Prompts& prompts;
  EventLoop& loop;
  // Stops playback as the Stop command does. Commands that change or replace the document call
  // it before they touch the store; the entry point connects it to the player, so the command
  // modules need not know the audio module.
  std::function<void()> stopPlayback = [] {};
  // The media layer that plays MP3, WMA and CD audio; none where nothing plays them.
  MediaLayer* media = nullptr;
  // The decoder of the files the importer's own library does not read; none where there is none.
  AudioDecoder* decoder = nullptr;
};

}  // namespace kelvora::platform
