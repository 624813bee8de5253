#pragma once
// A document built in memory, the scope's state and scripted platform services: what a test of
// the scope needs.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "core/app_state.h"
#include "core/bytes.h"
#include "platform/services.h"
#include "scope/frame.h"
#include "support/scripted_prompts.h"
#include "support/watching_loop.h"

namespace kelvora::testing {

class ScopeTest : public ::testing::Test {
 protected:
  // A document as a WAV load leaves it: `lastWord` is the byte count, the store holds that many
  // words and the audio occupies the first half.
  void load(int channels, int bits, std::int32_t rate, float seconds) {
    Document& doc = state.doc;
    doc.channels = channels;
    doc.bitsPerSample = bits;
    doc.sampleRate = rate;
    doc.lengthSeconds = seconds;
    const auto bytes = static_cast<std::int64_t>(seconds * rate * channels * bits / 8);
    doc.samples.dimension(bytes);
    doc.lastWord = bytes;
    doc.audioBytes = bytes;
    resetView(state);
  }
  // Every word of the store at even (left) or odd (right) index, 16-bit stereo.
  void fillLeft(std::int16_t v) { fillFrom(0, 2, v); }
  void fillRight(std::int16_t v) { fillFrom(1, 2, v); }
  void fillAll(std::int16_t v) { fillFrom(0, 1, v); }
  // 8-bit stereo: every word holds the left sample in its low byte and the right in its high.
  void fillBytes(int left, int right) { fillAll(joinBytes(right, left)); }

  void fillFrom(std::size_t first, std::size_t stride, std::int16_t v) {
    auto& s = state.doc.samples;
    for (std::size_t i = first; i < s.size(); i += stride) s[i] = v;
  }

  AppState state;
  scope::ScopeState scope;
  platform::ScriptedPrompts prompts;
  WatchingLoop loop;
  platform::Services services{prompts, loop};
};

}  // namespace kelvora::testing
