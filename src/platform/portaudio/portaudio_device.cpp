#include "platform/portaudio/portaudio_device.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "platform/sound/buffer_mixer.h"
#include "platform/sound/capture_buffer.h"
#include "platform/sound/null_sound_device.h"

namespace kelvora::platform {

namespace {

// ALSA reports every probe of a missing card on standard error; the program reports nothing.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// The host APIs probed by Pa_Initialize (JACK above all) print to standard error when their
// server is absent, which is the usual case; their text means nothing to the user.
class QuietStandardError {
 public:
  QuietStandardError() : saved_(dup(STDERR_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

class PortAudioDevice final : public SoundDevice {
 public:
  ~PortAudioDevice() override {
    if (stream_) {
      // The stream keeps playing silence after the last sound; give the output its latency so
      // stopping the stream cuts no sound off.
      std::this_thread::sleep_for(std::chrono::duration<double>(latencySeconds_ + 0.06));
      Pa_StopStream(stream_);
      Pa_CloseStream(stream_);
    }
    if (initialised_) Pa_Terminate();
  }

  bool open(std::string& why) {
    snd_lib_error_set_handler(quietAlsa);
    PaError initialised = paNoError;
    {
      const QuietStandardError quiet;
      initialised = Pa_Initialize();
    }
    if (const PaError e = initialised; e != paNoError) {
      why = Pa_GetErrorText(e);
      return false;
    }
    initialised_ = true;
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    if (device == paNoDevice) {
      why = "PortAudio has no output device";
      return false;
    }
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    rate_ = static_cast<std::int32_t>(std::lround(info->defaultSampleRate));
    name_ = std::string("PortAudio: ") + info->name;
    PaStreamParameters out{};
    out.device = device;
    out.channelCount = 2;
    out.sampleFormat = paFloat32;
    out.suggestedLatency = std::max(info->defaultLowOutputLatency, 0.1);  // no underruns under load
    mixer_ = std::make_shared<BufferMixer>(rate_);
    if (const PaError e =
            Pa_OpenStream(&stream_, nullptr, &out, rate_, 1024, paNoFlag, &callback, this);
        e != paNoError) {
      stream_ = nullptr;
      why = Pa_GetErrorText(e);
      return false;
    }
    if (const PaStreamInfo* si = Pa_GetStreamInfo(stream_)) latencySeconds_ = si->outputLatency;
    if (const PaError e = Pa_StartStream(stream_); e != paNoError) {
      why = Pa_GetErrorText(e);
      return false;
    }
    // A sound server may hold a new stream back for a second or two after its first blocks
    // (measured with PulseAudio), and what is played meanwhile comes out late or not at all.
    // The stream starts with the device, so waiting here until it runs at its pace keeps that
    // delay away from Play.
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    while (mixer_->renderedFrames() < rate_ / 2 && clock::now() - start < std::chrono::seconds(5))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
  }

  std::string name() const override { return name_; }
  CreatedBuffer createBuffer(const SoundBufferDesc& desc) override {
    return mixer_->createBuffer(desc);
  }
  OutputTap* tap() override { return &mixer_->tap(); }
  std::int32_t outputRate() const override { return rate_; }

 private:
  // Audio thread. The time stamps say when this block's first frame reaches the listener; the
  // frame heard now is that far, plus the block, behind the block's end.
  static int callback(const void*, void* output, unsigned long frames,
                      const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags, void* user) {
    auto* self = static_cast<PortAudioDevice*>(user);
    double latency = time ? time->outputBufferDacTime - time->currentTime : 0;
    if (!(latency > 0 && latency < 2)) latency = self->latencySeconds_;
    const auto n = static_cast<std::int64_t>(frames);
    self->mixer_->render(static_cast<float*>(output), n, std::llround(latency * self->rate_) + n);
    return paContinue;
  }

  bool initialised_ = false;
  PaStream* stream_ = nullptr;
  std::int32_t rate_ = 48000;
  double latencySeconds_ = 0;  // set before the stream starts, then only read
  std::string name_;
  std::shared_ptr<BufferMixer> mixer_;
};

}  // namespace

std::unique_ptr<SoundDevice> openPortAudioDevice(std::string& why) {
  auto device = std::make_unique<PortAudioDevice>();
  if (!device->open(why)) return nullptr;
  return device;
}

std::unique_ptr<SoundDevice> openSoundDevice() {
  const char* env = std::getenv("KELVORA_AUDIO");
  const std::string_view choice = env ? env : "";
  if (choice == "null") return std::make_unique<NullSoundDevice>();
  if (choice == "none") return std::make_unique<NoSoundDevice>();
  std::string why;
  if (auto device = openPortAudioDevice(why)) return device;
  return std::make_unique<NullSoundDevice>();
}

namespace {

// The default input through PortAudio: each capture buffer opens a blocking input stream when it
// starts and closes it when it stops.
class PortAudioCaptureDevice final : public CaptureDevice {
 public:
  ~PortAudioCaptureDevice() override {
    if (initialised_) Pa_Terminate();
  }
  bool open(std::string& why) {
    snd_lib_error_set_handler(quietAlsa);
    PaError e = paNoError;
    {
      const QuietStandardError quiet;
      e = Pa_Initialize();
    }
    if (e != paNoError) {
      why = Pa_GetErrorText(e);
      return false;
    }
    initialised_ = true;
    const PaDeviceIndex device = Pa_GetDefaultInputDevice();
    if (device == paNoDevice) {
      why = "PortAudio has no input device";
      return false;
    }
    name_ = std::string("PortAudio: ") + Pa_GetDeviceInfo(device)->name;
    return true;
  }
  std::string name() const override { return name_; }

  CreatedCapture createBuffer(const SoundBufferDesc& desc) override {
    const int channels = desc.format.channels;
    const double rate = desc.format.sampleRate;
    if (Pa_IsFormatSupported(&inputOf(channels), nullptr, rate) != paFormatIsSupported)
      return {nullptr, DeviceResult::failure("The sound input does not take " +
                                             std::to_string(desc.format.sampleRate) + " Hz " +
                                             (channels == 1 ? "mono." : "stereo."))};
    auto stream = std::make_shared<PaStream*>(nullptr);
    const auto frames = static_cast<unsigned long>(std::max(1, desc.format.sampleRate / 50));
    auto begin = [stream, channels, rate, frames, this] {
      PaStreamParameters in = inputOf(channels);
      if (Pa_OpenStream(stream.get(), &in, nullptr, rate, frames, paNoFlag, nullptr, nullptr) !=
          paNoError)
        return false;
      if (Pa_StartStream(*stream) != paNoError) {
        Pa_CloseStream(*stream);
        *stream = nullptr;
        return false;
      }
      return true;
    };
    auto source = [stream, frames](std::span<std::int16_t> block) -> std::int64_t {
      const PaError e = Pa_ReadStream(*stream, block.data(), frames);
      return e == paNoError || e == paInputOverflowed ? static_cast<std::int64_t>(frames) : 0;
    };
    auto end = [stream] {
      if (!*stream) return;
      Pa_StopStream(*stream);
      Pa_CloseStream(*stream);
      *stream = nullptr;
    };
    return {std::make_unique<ThreadedCapture>(desc, source, tap_, begin, end), {}};
  }
  OutputTap* tap() override { return tap_.get(); }

 private:
  PaStreamParameters& inputOf(int channels) {
    params_ = {};
    params_.device = Pa_GetDefaultInputDevice();
    params_.channelCount = channels;
    params_.sampleFormat = paInt16;
    params_.suggestedLatency = Pa_GetDeviceInfo(params_.device)->defaultLowInputLatency;
    return params_;
  }

  bool initialised_ = false;
  std::string name_;
  PaStreamParameters params_{};
  std::shared_ptr<OutputTap> tap_ = std::make_shared<OutputTap>();
};

}  // namespace

std::unique_ptr<CaptureDevice> openCaptureDevice() {
  const char* env = std::getenv("KELVORA_AUDIO");
  const std::string_view choice = env ? env : "";
  if (choice == "null" || choice == "none") return std::make_unique<NullCaptureDevice>();
  auto device = std::make_unique<PortAudioCaptureDevice>();
  std::string why;
  if (device->open(why)) return device;
  return std::make_unique<NullCaptureDevice>();
}

}  // namespace kelvora::platform
