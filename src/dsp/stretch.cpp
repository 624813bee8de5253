#include "dsp/stretch.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <span>

#include "core/numeric.h"
#include "document/command_frame.h"
#include "document/extent.h"
#include "document/whole_document.h"
#include "dsp/interpolate.h"
#include "platform/paced_yield.h"

namespace kelvora::dsp {

namespace {

// Every path that gets past the file kind ends here: the length fields and display follow the
// audio (the display, and with it `lengthSeconds`, in whole seconds), and the view shows all of it.
void showLengths(AppState& state) {
  Document& doc = state.doc;
  const float seconds = document::extentSeconds(doc).value_or(doc.lengthSeconds);
  doc.lengthSeconds = seconds;
  doc.lengthTicks = seconds;
  showLength(state);
  state.texts.duration = durationText(doc.lengthSeconds);
  resetView(state);
  state.view.spanMs = roundToInt64(static_cast<double>(seconds) * 1000);
}

// Resamples the audio by `step` into a new store. The result is sized from the audio's extent,
// so no part of the audio is cut off at a whole second; silence after the audio lets the
// resampler reach its last frame, as the rate conversion's does.
void resample(AppState& state, platform::Services& services, float step) {
  Document& doc = state.doc;
  const bool mono = doc.channels == 1;
  const std::int64_t in = document::processedWords(doc);
  const auto units = static_cast<std::int64_t>(
      std::llround(static_cast<double>(mono ? in : in / 2) / static_cast<double>(step)));
  const std::int64_t words = (mono ? 1 : 2) * std::max<std::int64_t>(units, 1);
  SampleStore out;
  out.dimension(words);  // words 0..words-1 of audio and one zero word at `lastWord`
  const std::int64_t padded = in + 2 * static_cast<std::int64_t>(std::ceil(4.0 * step)) + 8;
  if (doc.samples.upper() + 1 < padded) doc.samples.resize(padded - 1);
  std::fill(doc.samples.begin() + in, doc.samples.begin() + padded, std::int16_t{0});
  platform::PacedYield pace(services.loop);
  const std::span<const std::int16_t> input(doc.samples.data(), static_cast<std::size_t>(padded));
  const std::span<std::int16_t> output(out.data(), static_cast<std::size_t>(words));
  if (mono)
    interpolateMono(input, padded - 1, step, output, pace);
  else
    interpolatePairs(input, padded - 1, step, output, pace);
  pace.now();  // freeing the old store is a step of its own
  doc.samples = std::move(out);
  doc.lastWord = words;
  doc.audioBytes = 2 * words;
  doc.dataBytes = doc.audioBytes;
}

StretchResult stretch(AppState& state, platform::Services& services,
                      const std::function<float()>& chooseValue) {
  Document& doc = state.doc;
  if (toLower(doc.fileKind) != "wav") {
    services.prompts.message(kOnlyWavStretched);
    return StretchResult::NotWav;
  }
  services.stopPlayback();
  StretchResult result = StretchResult::Unchanged;
  if (doc.bitsPerSample == 8) {
    services.prompts.message(kOnly16BitStretched);
    result = StretchResult::Not16Bit;
  } else if (doc.bitsPerSample == 16) {
    // A value that is not a number (none the slider can give) changes nothing, as 0 does.
    const float value = chooseValue();
    if (value != 0 && std::isfinite(value)) {
      const WaitPanelGuard wait = document::showWaitPanel(state, services);
      try {
        resample(state, services, stretchStep(value, doc.lengthSeconds));
        doc.modified = true;
        result = StretchResult::Stretched;
      } catch (const std::bad_alloc&) {
        document::sayOutOfMemory(services);
        result = StretchResult::OutOfMemory;
      }
    }
  }
  showLengths(state);
  return result;
}

}  // namespace

void pressStretchApply(StretchWindow& window, const std::string& sliderText) {
  window.stretchValue = static_cast<float>(valueOfText(sliderText));
}

void pressStretchCancel(StretchWindow& window) {
  window.stretchValue = 0;
}

float stretchStep(float value, float lengthSeconds) {
  value = std::clamp(value, -30.0f, 200.0f);
  if (lengthSeconds > 150 && value < -20) value = -20;
  return value / 51 + 1;
}

StretchResult stretchCommand(AppState& state, platform::Services& services, StretchWindow& window) {
  return stretch(state, services, [&] {
    // Only an Apply of this visit stretches: a panel hidden some other way (the main window
    // closing) must not run an earlier visit's value again.
    window.stretchValue = 0;
    window.show();
    while (window.isOpen()) services.loop.waitForEvents();
    return window.stretchValue;
  });
}

StretchResult stretchBy(AppState& state, platform::Services& services, float value) {
  return stretch(state, services, [value] { return value; });
}

}  // namespace kelvora::dsp
