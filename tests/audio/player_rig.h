#pragma once
// The playback engine on the null device with a manual clock: time passes only when a test
// consumes audio, so every tick sees an exact play position.

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/player.h"
#include "platform/sound/null_sound_device.h"
#include "scope/render.h"
#include "signals.h"
#include "support/scripted_prompts.h"

namespace kelvora::testing {

struct PlayerRig {
  explicit PlayerRig(int outputRate = 44100)
      : device(platform::NullSoundDevice::Clock::Manual, outputRate) {}

  // A document as a WAV load leaves it: `lastWord` counts bytes, the store holds the audio from
  // word 0 and `lengthSeconds` is cut to whole seconds.
  void load(int bits, int channels, int rate, double seconds, double hz = 1000) {
    Document& doc = state.doc;
    const auto words = sineWords(bits, channels, rate, hz, seconds);
    const auto frames = static_cast<std::int64_t>(seconds * rate);
    doc.bitsPerSample = bits;
    doc.channels = channels;
    doc.sampleRate = rate;
    doc.audioBytes = frames * bits * channels / 8;
    doc.lastWord = doc.audioBytes;
    doc.dataBytes = doc.audioBytes;
    doc.samples.dimension(doc.lastWord);
    std::copy(words.begin(), words.end(), doc.samples.data());
    doc.lengthSeconds = std::floor(static_cast<float>(seconds));
    doc.fileKind = "wav";
    resetView(state);
  }
  std::int64_t bytesPerSecond() const {
    return state.doc.bitsPerSample / 8 * state.doc.channels * state.doc.sampleRate;
  }

  void play() { player.play(state, services); }
  void playLoop() { player.playLoop(state, services); }
  void pause() { player.pause(state, services); }
  void stop() { player.stop(state, services); }
  // Consumes `ms` of audio and runs the timer's tick as the window would, redrawing the scope
  // when the tick says the view paged. Returns whether it did.
  bool run(double ms, std::vector<float>* captured = nullptr) {
    device.advanceMs(ms, captured);
    if (!state.playback.timerOn || !player.tick(state, services)) return false;
    scope::redraw(state, scope);
    return true;
  }

  platform::NullSoundDevice device;
  platform::NullMediaLayer media;
  audio::Player player{device, media};
  AppState state;
  scope::ScopeState scope;
  platform::ScriptedPrompts prompts;
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
};

}  // namespace kelvora::testing
