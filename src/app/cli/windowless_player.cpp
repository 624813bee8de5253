/*
 * Opens the output device for the batch tool's play and record commands, and builds the windowless
 * player they play through.
 */
#include "app/cli/windowless_player.h"

#include <iostream>
#include <new>
#include <system_error>

#include "platform/portaudio/portaudio_device.h"

namespace kelvora::cli {

namespace {

constexpr const char* kNoMemoryToPlay = "There is not enough memory for the sound buffers.";

}  // namespace

// A failed allocation or device thread start is reported on stderr and gives nullptr; any other
// exception passes to the caller.
std::unique_ptr<platform::SoundDevice> openOutputDevice() {
  try {
    return platform::openSoundDevice();
  } catch (const std::bad_alloc&) {
    std::cerr << kNoMemoryToPlay << '\n';
  } catch (const std::system_error& e) {  // its threads could not start
    std::cerr << platform::kNoSoundDevice << '\n' << e.what() << '\n';
  }
  return nullptr;
}

WindowlessPlayer::WindowlessPlayer(platform::SoundDevice& device, platform::MediaLayer& media)
    : player(device, media) {}

}  // namespace kelvora::cli
