#include "scope/navigation.h"

#include <algorithm>
#include <cstdint>

#include "core/numeric.h"
#include "scope/arith.h"
#include "scope/render.h"

namespace kelvora::scope {

namespace {

using detail::roundPinned;

constexpr std::int64_t kMinSpanMs = 10;
constexpr int kMaxVScale = 30;
constexpr std::int64_t kScrollWords = 1000;
// The slider may not be dragged to or past these edges (twips).
constexpr double kDragLeftLimit = 960;
constexpr double kDragRightLimit = 9855;

// The document's length in milliseconds, in float as the length is held.
float lengthMs(const Document& doc) {
  return doc.lengthSeconds * 1000.0f;
}

// minutes, seconds and ms of three time boxes as milliseconds; each box counts by its leading
// number, and minutes and seconds are rounded to whole units first.
double typedMs(const TimeBoxes& typed) {
  const double minutes = roundHalfEven(valueOfText(typed.minutes));
  const double seconds = roundHalfEven(valueOfText(typed.seconds));
  const double ms = valueOfText(typed.ms);
  return seconds * 1000 + ms + minutes * 60000;
}

}  // namespace

bool zoomIn(AppState& state, ScopeState& scope) {
  ViewState& view = state.view;
  view.spanMs = roundPinned(static_cast<double>(view.spanMs) / 2);
  if (view.spanMs < kMinSpanMs) view.spanMs = kMinSpanMs;
  const bool cursorsHome = view.spanMs < 1000;
  if (cursorsHome) view.autoTrack = false;
  redraw(state, scope);
  return cursorsHome;
}

void zoomOut(AppState& state, ScopeState& scope) {
  ViewState& view = state.view;
  const float length = lengthMs(state.doc);
  if (length < 2.0 * static_cast<double>(view.spanMs)) {
    view.spanMs = roundPinned(length);
  } else {
    view.spanMs = roundPinned(2.0 * static_cast<double>(view.spanMs));
  }
  redraw(state, scope);
}

void scaleUp(AppState& state, ScopeState& scope) {
  ViewState& view = state.view;
  view.vScale = view.vScale > kMaxVScale / 2 ? kMaxVScale : view.vScale * 2;
  redraw(state, scope);
  showScaleLabels(view, scope.frame);
}

void scaleDown(AppState& state, ScopeState& scope) {
  ViewState& view = state.view;
  view.vScale = static_cast<int>(roundHalfEven(view.vScale / 2.0));  // 15 gives 8
  if (view.vScale <= 0) view.vScale = 1;
  redraw(state, scope);
  showScaleLabels(view, scope.frame);
}

void scrollBack(AppState& state, ScopeState& scope) {
  ViewState& view = state.view;
  view.viewStart = view.viewStart < kScrollWords ? 0 : view.viewStart - kScrollWords;
  redraw(state, scope);
}

void scrollForward(AppState& state, ScopeState& scope) {
  ViewState& view = state.view;
  // No end as such, but held where the word arithmetic elsewhere stays in range.
  constexpr std::int64_t kTop = detail::kWordLimit;
  view.viewStart = view.viewStart > kTop - kScrollWords ? kTop : view.viewStart + kScrollWords;
  redraw(state, scope);
}

void setStart(AppState& state, ScopeState& scope, platform::Services& services,
              const TimeBoxes& typed) {
  const Document& doc = state.doc;
  const double t = typedMs(typed);
  // Whole samples per millisecond: 44 for 44100 Hz, so one second is 88000 words of 16-bit
  // stereo rather than 88200.
  const double perMs = roundHalfEven(doc.sampleRate / 1000.0);
  const double start = roundHalfEven(perMs * t * doc.bitsPerSample / 8 * doc.channels / 2);
  // A start before the document is as invalid as one after it (and would index before word 0).
  if (!(start >= 0 && start <= static_cast<double>(doc.lastWord))) {
    services.prompts.message("Invalid settings");
    return;
  }
  state.view.viewStart = static_cast<std::int64_t>(start);
  redraw(state, scope);
}

void setSpan(AppState& state, ScopeState& scope, const TimeBoxes& typed) {
  double span = roundHalfEven(typedMs(typed));
  if (!(span >= kMinSpanMs)) span = kMinSpanMs;  // also catches a sum that is not a number
  const float length = lengthMs(state.doc);
  if (length < span) span = roundHalfEven(length);
  state.view.spanMs = roundPinned(span);
  redraw(state, scope);
}

void autoScale(AppState& state, ScopeState& scope) {
  resetView(state);
  state.view.vScale = kMaxVScale;
  redraw(state, scope);
  showScaleLabels(state.view, scope.frame);
}

void pressSlider(ScopeState& scope, double xTwips) {
  scope.sliderGrab = roundPinned(xTwips - scope.frame.sliderLeft);
  scope.sliderDragging = true;
}

bool dragSlider(AppState& state, ScopeState& scope, platform::Services& services, double xTwips) {
  if (!scope.sliderDragging) return false;
  ScopeFrame& frame = scope.frame;
  const double left = xTwips - static_cast<double>(scope.sliderGrab);
  if (left <= kDragLeftLimit || left + frame.sliderWidth >= kDragRightLimit) return false;
  frame.sliderLeft = left;
  ViewState& view = state.view;
  view.viewStart = roundPinned((left - kSliderBarLeft) / kSliderBarWidth *
                               static_cast<double>(sliderRangeWords(state.doc)));
  services.loop.yield();
  if (view.viewStart < 0) view.viewStart = 0;
  if (view.viewStart % 2 != 0) ++view.viewStart;
  redraw(state, scope);
  return true;
}

void releaseSlider(ScopeState& scope) {
  scope.sliderDragging = false;
}

}  // namespace kelvora::scope
