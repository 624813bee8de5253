#include "scope/render.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/bytes.h"
#include "core/numeric.h"
#include "scope/arith.h"

namespace kelvora::scope {

namespace {

using detail::floorDiv;
using detail::floorToInt64;

constexpr std::int64_t kTraceMaxSpanMs = 300;  // longer spans are drawn as envelope bars
constexpr std::int64_t kUndrawnTail = 999;     // the last words of the store are never drawn
constexpr double kTraceStep = 43;
constexpr double kBarStep = 43.2;

// Lines 250..254 carry no samples; the trace leaves its last y in line 250, which the envelope
// layout would then show as a stray bar at the right edge. Each switch lays them flat.
void flattenUndrawn(Lines& lines) {
  for (int i = kDrawnLines; i < kLines - 1; ++i) lines[i].y1 = lines[i].y2 = kCentreY;
}

void layOutTrace(Lines& lines) {
  for (int i = 0; i < kLines; ++i) {
    lines[i].x1 = kTraceStep * i;
    lines[i].x2 = kTraceStep * i + kTraceStep;
  }
  flattenUndrawn(lines);
}

void layOutEnvelope(Lines& lines) {
  for (int i = 0; i < kLines; ++i) lines[i].x1 = lines[i].x2 = kBarStep * i;
  flattenUndrawn(lines);
}

// How a view turns store words into sample values. 8-bit words hold two unsigned bytes; the
// left view reads the low byte and the right view the high byte.
enum class Reading { Word16, LowByte8, HighByte8 };

struct Probes {
  int first;
  int last;
  int stride;
};

Probes probesOf(Reading reading) {
  switch (reading) {
    case Reading::Word16:
      return {6, 498, 12};
    case Reading::LowByte8:
      return {14, 500, 6};
    case Reading::HighByte8:
      return {5, 497, 6};
  }
  return {6, 498, 12};
}

int lowByte(std::int16_t word) {
  ByteSplit split;
  IntegerToUnsigned(word, split);
  return split.lowByte;
}

// High byte minus 128, from the word with its top bit toggled. A zero word gives +128, not -128:
// the store's zero padding reads as the top of the range.
int highByteMinus128(std::int16_t word) {
  const int toggled = word <= 0 ? word + 32768 : word - 32768;
  return static_cast<int>(floorDiv(toggled, 256));
}

int envelopeValue(Reading reading, std::int16_t word) {
  switch (reading) {
    case Reading::Word16:
      return word;
    case Reading::LowByte8: {
      const int b = lowByte(word);
      return b != 0 ? b - 127 : 0;
    }
    case Reading::HighByte8:
      return word == 0 ? 0 : highByteMinus128(word) * 256;
  }
  return 0;
}

int traceY(Reading reading, std::int16_t word, int vScale) {
  switch (reading) {
    case Reading::Word16:
      return static_cast<int>(roundToInt64(static_cast<double>(word) / vScale)) + kCentreY;
    case Reading::LowByte8:
      return (lowByte(word) - 128) * 256 / vScale + kCentreY;  // '/' truncates, as intended
    case Reading::HighByte8: {
      const int v = std::min(highByteMinus128(word) * 256, 32767);
      return v / vScale + kCentreY;
    }
  }
  return kCentreY;
}

int envelopeY(double value, int vScale) {
  return static_cast<int>(roundToInt64(value / vScale + kCentreY));
}

// One view's pass over segments 0..249. Segment i starts at word floor(step * i) * stride + base.
struct ViewPass {
  const Document& doc;
  Reading reading;
  bool envelope;
  int vScale;
  float step;
  int stride;
  std::int64_t base;
};

// Draws segments 0..249 and returns the last y value computed.
int drawView(const ViewPass& pass, Lines& lines) {
  const Document& doc = pass.doc;
  const Probes probes = probesOf(pass.reading);
  const int lastOffset = pass.envelope ? probes.last : 0;
  const auto storeSize = static_cast<double>(doc.samples.size());
  const std::int16_t* words = doc.samples.data();
  int lastY = kCentreY;
  for (int i = 0; i < kDrawnLines; ++i) {
    // In double, so that a view far past the end cannot overflow; every index that passes the
    // test below is small enough to be exact.
    const double w =
        static_cast<double>(std::floor(pass.step * static_cast<float>(i))) * pass.stride +
        static_cast<double>(pass.base);
    Segment& seg = lines[i];
    // Past `lastWord` - 999 the segment is flat. The store may also be shorter than `lastWord`
    // says (an open that failed early leaves two words), so its real size bounds the reads too.
    const bool readable = w >= 0 && w + kUndrawnTail <= static_cast<double>(doc.lastWord) &&
                          w + lastOffset < storeSize;
    if (!readable) {
      seg.y1 = seg.y2 = lastY = kCentreY;
      continue;
    }
    const auto first = static_cast<std::int64_t>(w);
    if (pass.envelope) {
      int hi = 0;
      int lo = 0;
      for (int o = probes.first; o <= probes.last; o += probes.stride) {
        const int v = envelopeValue(pass.reading, words[first + o]);
        hi = std::max(hi, v);
        lo = std::min(lo, v);
      }
      if (pass.reading == Reading::LowByte8) {
        hi = std::min(hi, 127) * 256;
        lo *= 256;
      }
      seg.y1 = envelopeY(hi, pass.vScale);
      seg.y2 = lastY = envelopeY(lo, pass.vScale);
    } else {
      const int y = traceY(pass.reading, words[first], pass.vScale);
      seg.y2 = lastY = y;
      lines[i + 1].y1 = y;  // the trace is connected: the next line starts where this one ends
    }
  }
  return lastY;
}

std::string padded(std::int64_t value, std::size_t digits) {
  std::string s = std::to_string(value);
  if (s.size() < digits) s.insert(0, digits - s.size(), '0');
  return s;
}

struct MinSecMs {
  std::int64_t minutes;
  std::int64_t seconds;
  std::int64_t ms;
};

MinSecMs splitMs(std::int64_t t) {
  const std::int64_t minutes = floorDiv(t, 60000);
  const std::int64_t rest = t - minutes * 60000;
  const std::int64_t seconds = rest / 1000;
  return {minutes, seconds, rest - seconds * 1000};
}

void showTimes(AppState& state, ScopeFrame& frame) {
  const Document& doc = state.doc;
  ViewState& view = state.view;
  double start = static_cast<double>(view.viewStart) / doc.sampleRate * 500;
  if (doc.channels != 2) start *= 2;
  if (doc.bitsPerSample == 8) start *= 2;
  view.viewStartMs = static_cast<float>(start);

  for (int k = 0; k < 6; ++k) {
    const std::int64_t t =
        floorToInt64(k * static_cast<double>(view.spanMs) / 5 + view.viewStartMs);
    frame.timeLabels[k] = timeLabelText(t);
    if (k == 0) {
      const MinSecMs parts = splitMs(t);
      frame.startBoxes = {std::to_string(parts.minutes), std::to_string(parts.seconds),
                          padded(parts.ms, 3)};
    }
  }
  const MinSecMs span = splitMs(view.spanMs);
  frame.spanBoxes = {std::to_string(span.minutes), std::to_string(span.seconds),
                     std::to_string(span.ms)};
}

void placeSlider(const AppState& state, ScopeFrame& frame) {
  const Document& doc = state.doc;
  // The bar stands for the audio: the store past it (the silent half of a byte-counted store)
  // is never scrolled into. With no length or no audio the position cannot be computed; the
  // slider then spans the whole bar from its left end and the redraw carries on.
  const std::int64_t words = sliderRangeWords(doc);
  const double seconds = static_cast<double>(doc.audioBytes) / doc.bytesPerFrame() /
                         std::max<std::int32_t>(1, doc.sampleRate);
  if (doc.lengthSeconds == 0 || words == 0) {
    frame.sliderLeft = kSliderBarLeft;
    frame.sliderWidth = kSliderBarWidth;
    return;
  }
  double width = static_cast<double>(state.view.spanMs) / 1000 / seconds * kSliderBarWidth;
  double left =
      static_cast<double>(state.view.viewStart) / static_cast<double>(words) * kSliderBarWidth +
      kSliderBarLeft;
  if (left > kSliderBarWidth) left = kSliderBarWidth;
  if (left + width > 10000) {
    width = 10000 - left;
    if (width < 0) width = kSliderBarWidth;
  }
  frame.sliderLeft = left;
  frame.sliderWidth = width;
}

// Clears the busy flag on every way out of the redraw.
class BusyGuard {
 public:
  explicit BusyGuard(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyGuard() { busy_ = false; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  bool& busy_;
};

}  // namespace

Lines builtLines() {
  Lines lines;
  layOutTrace(lines);
  // Lines 250..255 are made as copies of line 0 and are not laid out until the first switch.
  for (int i = kDrawnLines; i < kLines; ++i) lines[i] = lines[0];
  return lines;
}

std::string timeLabelText(std::int64_t ms) {
  const MinSecMs parts = splitMs(ms);
  return leadingSpace(std::to_string(parts.minutes)) + ":" + padded(parts.seconds, 2) + "." +
         padded(parts.ms, 3);
}

void redraw(AppState& state, ScopeState& scope) {
  if (scope.redrawBusy) return;
  const BusyGuard busy(scope.redrawBusy);
  ScopeFrame& frame = scope.frame;
  const Document& doc = state.doc;
  ViewState& view = state.view;
  const bool stereo = doc.channels == 2;
  frame.rightVisible = stereo;

  if (view.spanMs > kTraceMaxSpanMs && !frame.envelope) {
    layOutEnvelope(frame.left);
    layOutEnvelope(frame.right);
    frame.envelope = true;
  } else if (view.spanMs <= kTraceMaxSpanMs && frame.envelope) {
    layOutTrace(frame.left);
    layOutTrace(frame.right);
    frame.envelope = false;
  }
  frame.left[0].y1 = frame.right[0].y1 = kCentreY;

  view.viewStart = floorDiv(view.viewStart, 2) * 2;
  const bool eightBit = doc.bitsPerSample == 8;
  float step = static_cast<float>(static_cast<double>(view.spanMs) / 250000 * doc.sampleRate);
  if (eightBit) step /= 2;
  // The commands keep vScale within 1..30; a hand-set 0 must not divide by zero.
  const int vScale = std::max(view.vScale, 1);

  const ViewPass leftPass{.doc = doc,
                          .reading = eightBit ? Reading::LowByte8 : Reading::Word16,
                          .envelope = frame.envelope,
                          .vScale = vScale,
                          .step = step,
                          .stride = doc.channels,
                          .base = view.viewStart};
  int lastY = drawView(leftPass, frame.left);
  frame.left[kLines - 1].y1 = lastY;
  frame.left[0].y1 = frame.left[0].y2;

  if (stereo) {
    // viewStart is even now, so the + 1 stays in range however far the view was scrolled.
    const ViewPass rightPass{.doc = doc,
                             .reading = eightBit ? Reading::HighByte8 : Reading::Word16,
                             .envelope = frame.envelope,
                             .vScale = vScale,
                             .step = step,
                             .stride = 2,
                             .base = view.viewStart + 1};
    lastY = drawView(rightPass, frame.right);
  }
  frame.left[kLines - 1].y1 = frame.right[kLines - 1].y1 = lastY;
  frame.right[0].y1 = frame.right[0].y2;

  showTimes(state, frame);
  placeSlider(state, frame);
}

void showScaleLabels(const ViewState& view, ScopeFrame& frame) {
  const auto text = [](double value) {
    return leadingSpace(formatNumber(roundDecimals(value, 1))) + "K";
  };
  const double v = view.vScale;
  for (int base : {0, 6}) {
    frame.ampLabels[base + 0] = text(v);
    frame.ampLabels[base + 1] = text(v / 1.5);
    frame.ampLabels[base + 2] = text(v / 3);
    frame.ampLabels[base + 3] = "-" + frame.ampLabels[base + 2];
    frame.ampLabels[base + 4] = "-" + frame.ampLabels[base + 1];
    frame.ampLabels[base + 5] = "-" + frame.ampLabels[base + 0];
  }
}

}  // namespace kelvora::scope
