#include "dsp/echo.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/numeric.h"
#include "document/command_frame.h"
#include "document/extent.h"
#include "document/undo.h"
#include "dsp/conversion.h"
#include "platform/paced_yield.h"

namespace kelvora::dsp {

namespace {

using std::int64_t;

struct KnobScale {
  double topValue;  // the value at top 0
  double twipsPerUnit;
  int maxValue;
};

KnobScale scaleOf(EchoKnob knob) {
  return knob == EchoKnob::Amplitude ? KnobScale{100, 15, kEchoAmpMax}
                                     : KnobScale{500, 3, kEchoDistMax};
}

int& valueOf(EchoSettings& echo, EchoKnob knob) {
  return knob == EchoKnob::Amplitude ? echo.echoAmp : echo.echoDist;
}

// a * g + b, clipped at +-32767, rounded.
std::int16_t echoed(std::int16_t a, std::int16_t b, double g) {
  const double v = a * g + b;
  if (v > 32767) return 32767;
  if (v < -32767) return -32767;
  return static_cast<std::int16_t>(std::nearbyint(v));
}

// Runs the conversion with `option` ticked; the option is left as `after`.
void convertWith(AppState& state, platform::Services& services, Conversion option,
                 std::optional<Conversion> after, bool frame) {
  state.conversion.ticked = option;
  if (frame)
    applyConversion(state, services);
  else
    convertDocument(state, services);
  state.conversion.ticked = after;
}

// The store grows by 2D words and the pass adds each word's echo D words later, in place and
// in increasing order, so every echo is echoed again.
void echoPass(Document& doc, int64_t delay, double gain, bool cross, platform::PacedYield& pace) {
  const int64_t n = doc.lastWord;
  const int64_t audio = std::min(doc.audioWords(), n + 1);
  doc.samples.resize(n + 2 * delay);
  doc.lastWord = n + 2 * delay;
  // The pass stops where its echoes would leave the grown audio (two delays past the old one);
  // a store longer than its audio (a loaded file's silent half) adds nothing past that.
  const int64_t last = std::min(n, audio + delay);
  std::int16_t* w = doc.samples.data();
  const int64_t frames = last >= 2 ? last / 2 : 0;  // i = 0, 2, ... while i <= last - 2
  platform::inPacedBlocks(frames, 16384, pace, [&](int64_t begin, int64_t end) {
    for (int64_t f = begin; f < end; ++f) {
      const int64_t i = 2 * f;
      if (cross) {
        w[i + 1 + delay] = echoed(w[i], w[i + 1 + delay], gain);
        w[i + delay] = echoed(w[i + 1], w[i + delay], gain);
      } else {
        w[i + delay] = echoed(w[i], w[i + delay], gain);
        w[i + 1 + delay] = echoed(w[i + 1], w[i + 1 + delay], gain);
      }
    }
  });
  document::coverWords(doc, audio + 2 * delay);
}

}  // namespace

bool knobTopAccepted(double top) {
  return top > kKnobHighest && top < kKnobLowest;
}

double knobValue(EchoKnob knob, double top) {
  const KnobScale s = scaleOf(knob);
  return s.topValue - top / s.twipsPerUnit;
}

int knobTopFor(EchoKnob knob, int value) {
  return kKnobLowest - static_cast<int>(scaleOf(knob).twipsPerUnit) * value;
}

int limitEchoValue(EchoKnob knob, double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp<double>(roundHalfEven(value), 0, scaleOf(knob).maxValue));
}

void releaseKnob(EchoSettings& echo, EchoKnob knob, double top) {
  valueOf(echo, knob) = limitEchoValue(knob, knobValue(knob, top));
}

int enterEchoValue(EchoSettings& echo, EchoKnob knob, std::string_view text) {
  int& value = valueOf(echo, knob);
  value = limitEchoValue(knob, valueOfText(text));
  return knobTopFor(knob, value);
}

int64_t echoDelayWords(int echoDist, std::int32_t sampleRate) {
  const int64_t rounded =
      roundToInt64(static_cast<double>(echoDist) * static_cast<double>(sampleRate) / 700.0);
  return 2 * (rounded / 2);
}

EchoResult applyEcho(AppState& state, platform::Services& services) {
  if (state.waitPanelVisible) return EchoResult::Busy;
  Document& doc = state.doc;
  {
    const WaitPanelGuard frame = document::beginDocumentCommand(state, services);
    if (doc.bitsPerSample == 8 || doc.channels == 1) {
      if (services.prompts.message(kWrongFormatQuestion, platform::Buttons::OkCancel,
                                   platform::Icon::Question,
                                   kWrongFormatTitle) != platform::Answer::Ok)
        return EchoResult::Cancelled;
      if (doc.channels == 1) convertWith(state, services, Conversion::Channels, std::nullopt, true);
      if (doc.bitsPerSample == 8)
        convertWith(state, services, Conversion::Bits, std::nullopt, true);
    }
    if (doc.bitsPerSample != 16 || doc.channels != 2) return EchoResult::NotConverted;
  }
  const WaitPanelGuard frame = document::beginDocumentCommand(state, services);
  const EchoSettings& echo = state.echo;
  const int64_t delay =
      echoDelayWords(std::clamp(echo.echoDist, 0, kEchoDistMax), std::max(doc.sampleRate, 0));
  const double gain = std::clamp(echo.echoAmp, 0, kEchoAmpMax) / 100.0;
  platform::PacedYield pace(services.loop);
  EchoResult result = EchoResult::Done;
  // One snapshot for the whole echo, the reversals of a backwards echo included, so that Undo
  // brings back the document as it was before Apply.
  document::withUndoSnapshot(state, services, kEchoUndoLabel, [&](const document::UndoSnapshot&) {
    if (echo.echoBack)
      convertWith(state, services, Conversion::Reverse, Conversion::Reverse, false);
    try {
      echoPass(doc, delay, gain, echo.echoCross, pace);
    } catch (const std::bad_alloc&) {
      // The store could not grow: the echo is skipped, and says so.
      document::sayOutOfMemory(services);
      result = EchoResult::OutOfMemory;
    }
    if (echo.echoBack)
      convertWith(state, services, Conversion::Reverse, Conversion::Reverse, false);
  });
  doc.modified = true;
  return result;
}

}  // namespace kelvora::dsp
