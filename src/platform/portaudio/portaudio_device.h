#pragma once
// The program's sound device: the software mixer playing through PortAudio on the default output
// device at that device's own rate, or the null device when there is no output.

#include <memory>
#include <string>

#include "platform/capture_device.h"
#include "platform/sound_device.h"

namespace kelvora::platform {

// The default PortAudio output, or nothing with the reason in `why`.
std::unique_ptr<SoundDevice> openPortAudioDevice(std::string& why);

// The device for the whole run. KELVORA_AUDIO=null forces the null device (real-time clock) and
// KELVORA_AUDIO=none no device at all; otherwise PortAudio, and the null device when PortAudio
// has no output, so the program and its timers behave the same without sound.
std::unique_ptr<SoundDevice> openSoundDevice();

// The capture device on the default input: PortAudio, or the null capture device (silence in
// real time) when there is no input or KELVORA_AUDIO is null or none.
std::unique_ptr<CaptureDevice> openCaptureDevice();

}  // namespace kelvora::platform
