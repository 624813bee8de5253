#include "scope/selection.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/numeric.h"
#include "scope/arith.h"

namespace kelvora::scope {

namespace {

using detail::roundPinned;

constexpr double kNewBoxWidth = 50;
constexpr double kMinDrag = 50;  // the box widens only once the pointer is past anchor + 50
constexpr double kLeftMarksBothBelow = 800;
constexpr double kRightMarksBothAbove = 1500;
constexpr double kSegmentPitch = 43;
constexpr int kRaiseBehind = 8;
constexpr int kRaiseAhead = 2;
constexpr double kPaletteRight = 600;
constexpr double kPaletteDownLeft = 1000;
constexpr double kPaletteDownRight = 3000;

bool isMono(const Document& doc) {
  return doc.channels != 2;
}

// round(x) integer-divided by `divisor`.
double roundedQuotient(double x, double divisor) {
  return std::trunc(roundHalfEven(x) / divisor);
}

// A number with its sign position: a space before positive numbers.
std::string signedText(double x) {
  return x < 0 ? formatNumber(x) : leadingSpace(formatNumber(x));
}

// Minutes and seconds to the millisecond, as the buffer labels show them (" 0: 1.234").
std::string minSecText(double seconds) {
  const double minutes = std::floor(seconds / 60);
  return signedText(minutes) + ":" + signedText(roundDecimals(seconds - minutes * 60, 3));
}

// Seconds from the document's start to the box's left edge, for the "Buffer Start Time" label.
double startSeconds(const AppState& state, View view) {
  const Document& doc = state.doc;
  const double viewStart = static_cast<double>(state.view.viewStart);
  double c = state.sel.boxLeft / kViewWidth * static_cast<double>(state.view.spanMs) / 1000;
  const double bytesPerSample = doc.bitsPerSample / 8.0;
  if (view == View::Right) return viewStart / doc.sampleRate / bytesPerSample + c;
  // A mono word holds twice the samples of a stereo frame's word, so its time counts double.
  return viewStart / doc.sampleRate / bytesPerSample * 2 / doc.channels + c;
}

// Twice the number of frames that `twips` of the view span.
double halfFrames(const AppState& state, double twips) {
  return twips / kViewWidth * static_cast<double>(state.view.spanMs) * state.doc.sampleRate / 500;
}

std::int64_t regionStart(const AppState& state, View view) {
  double b = halfFrames(state, state.sel.boxLeft);
  double c = 0;
  if (view == View::Left) {
    if (isMono(state.doc)) b = roundedQuotient(b, 2);
    c = std::floor(b / 2);
  } else {
    c = roundedQuotient(b, 2);
  }
  const double viewStart = static_cast<double>(state.view.viewStart);
  // 8-bit documents count the start in bytes, twice the word index.
  return roundPinned(state.doc.bitsPerSample == 8 ? 2 * (c + viewStart) : 2 * c + viewStart);
}

std::int64_t regionLength(const AppState& state, View view) {
  const double g = halfFrames(state, state.sel.boxWidth);
  if (view == View::Right) return roundPinned(g);
  const double h = roundedQuotient(g, 2);
  return roundPinned(isMono(state.doc) ? h : 2 * h);
}

constexpr Raise kAllLines{0, kDrawnLines - 1};

void hideBoxes(Selection& sel) {
  sel.lBoxVisible = sel.rBoxVisible = false;
}

void placeBoxes(Selection& sel, ScopeState& scope, double x) {
  sel.boxLeft = x;
  sel.boxWidth = kNewBoxWidth;
  scope.anchor = roundPinned(x);
}

}  // namespace

Raise beginOrClear(AppState& state, ScopeState& scope, View view, double x, double y) {
  Selection& sel = state.sel;
  if (view == View::Left) {
    if (sel.lBoxVisible) {
      hideBoxes(sel);
      sel.buffStartTime.clear();
      return kAllLines;
    }
    placeBoxes(sel, scope, x);
    sel.lBoxVisible = true;
    sel.rBoxVisible = y > kLeftMarksBothBelow;
    sel.buffStartTime = minSecText(startSeconds(state, View::Left));
    return {};
  }
  Raise raise;
  if (sel.rBoxVisible) {
    hideBoxes(sel);
    raise = kAllLines;
  } else {
    placeBoxes(sel, scope, x);
    sel.rBoxVisible = true;
    sel.lBoxVisible = y < kRightMarksBothAbove;
  }
  // Also after a clear: the label keeps showing where the old box started, at the current view.
  sel.buffStartTime = minSecText(startSeconds(state, View::Right));
  return raise;
}

Raise extend(AppState& state, ScopeState& scope, platform::Services& services, View view,
             double x) {
  Selection& sel = state.sel;
  x = std::min(x, kViewWidth);
  if (!(x - static_cast<double>(scope.anchor) > kMinDrag)) return {};
  sel.boxWidth = x - static_cast<double>(scope.anchor);
  if (view == View::Right) services.loop.yield();

  const std::int64_t n = roundPinned((sel.boxLeft + sel.boxWidth) / kSegmentPitch);
  const std::int64_t first = std::clamp<std::int64_t>(n - kRaiseBehind, 0, kDrawnLines);
  const std::int64_t last =
      std::clamp<std::int64_t>(scope.lastRaised + kRaiseAhead, -1, kDrawnLines - 1);
  scope.lastRaised = n;

  if (view == View::Left) sel.selStart = regionStart(state, View::Left);
  const double h = sel.boxWidth / kViewWidth * static_cast<double>(state.view.spanMs) / 1000;
  // Seconds, not words, for now: the hand-off recomputes the length in words.
  sel.selLength = roundPinned(roundedQuotient(h, isMono(state.doc) ? 4 : 2));
  sel.bufftime = minSecText(h);
  if (view == View::Left) services.loop.yield();
  return {static_cast<int>(first), static_cast<int>(last)};
}

PalettePlace handOff(AppState& state, View view, double x, double y) {
  Selection& sel = state.sel;
  sel.selStart = regionStart(state, view);
  sel.selLength = regionLength(state, view);
  sel.editCommand.clear();
  return {x + kPaletteRight, y + (view == View::Left ? kPaletteDownLeft : kPaletteDownRight)};
}

void awaitEditCommand(AppState& state, platform::EventLoop& loop,
                      const std::function<bool()>& paletteOpen) {
  std::string& command = state.sel.editCommand;
  while (command.empty() && paletteOpen()) loop.waitForEvents();
  if (command.empty()) command = "quit";
}

void markRange(AppState& state, double startMs, double lengthMs, Marked channels) {
  Selection& sel = state.sel;
  const Document& doc = state.doc;
  const bool mono = isMono(doc);
  const View view = channels == Marked::Right && !mono ? View::Right : View::Left;
  // The view's first word is the range's first frame, in each layout's own words.
  const std::int64_t frame = roundPinned(startMs * doc.sampleRate / 1000);
  std::int64_t firstWord = frame;
  if (doc.bitsPerSample == 16 && !mono) firstWord = 2 * frame;
  if (doc.bitsPerSample == 8 && mono) firstWord = frame / 2;

  const ViewState saved = state.view;
  const std::string savedCommand = sel.editCommand;
  state.view.viewStart = firstWord;
  state.view.spanMs = roundPinned(lengthMs);
  sel.lBoxVisible = channels != Marked::Right || mono;
  sel.rBoxVisible = !mono && channels != Marked::Left;
  sel.boxLeft = 0;
  sel.boxWidth = kViewWidth;
  handOff(state, view, 0, 0);
  sel.buffStartTime = minSecText(startSeconds(state, view));
  sel.bufftime = minSecText(static_cast<double>(state.view.spanMs) / 1000);
  state.view = saved;
  sel.editCommand = savedCommand;
}

}  // namespace kelvora::scope
