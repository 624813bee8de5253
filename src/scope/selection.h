#pragma once
// Marking a region with the mouse on either channel view, the "Buffer Start Time" and
// "Buffer Size" labels, and the hand-off of the region to the Edit palette. Positions are twips
// within the view pressed.

#include <functional>

#include "core/app_state.h"
#include "platform/services.h"
#include "scope/frame.h"

namespace kelvora::scope {

enum class View { Left, Right };

// Segment lines first..last of both views to bring in front of the selection boxes, so the
// waveform stays visible over them. Empty when first > last.
struct Raise {
  int first = 0;
  int last = -1;
  bool empty() const { return first > last; }
};

// Left-button press on a view. On a view whose box is visible: both boxes are hidden and every
// line is raised. Otherwise a 50-twip box starts at x, on the pressed view and, for a press in
// the half nearer the other view, on that one too. Sets `buffStartTime`.
Raise beginOrClear(AppState& state, ScopeState& scope, View view, double x, double y);

// Move with the left button held: widens both boxes to x (clamped to the view) once the pointer
// is more than 50 twips right of the anchor. Sets `bufftime`, an interim `selLength` and, on the
// left view, `selStart`. Yields to the event loop once.
Raise extend(AppState& state, ScopeState& scope, platform::Services& services, View view, double x);

// Where the Edit palette goes, relative to the main window's left and top edges (twips).
struct PalettePlace {
  double left = 0;
  double top = 0;
};

// Right-button press at (x, y) on a view: `selStart` and `selLength` in words from the box
// geometry, and `editCommand` emptied for the palette to fill. The caller places and shows the
// palette, runs awaitEditCommand, hides the palette and runs the edit engine.
PalettePlace handOff(AppState& state, View view, double x, double y);

// The Edit palette's wait: serves events until the palette has set `editCommand` or
// `paletteOpen` says it was closed; a palette closed without a command leaves "quit".
void awaitEditCommand(AppState& state, platform::EventLoop& loop,
                      const std::function<bool()>& paletteOpen);

// The channels a marked range covers.
enum class Marked { Left, Right, Both };

// Marks `lengthMs` milliseconds from `startMs` without a window: `selStart`, `selLength`, the
// boxes and both labels as a hand-off computes them from a box spanning a view that shows exactly
// that range (a length of 0 marks a point). The view itself is left as it was. A mono document
// has only the left view, so any choice marks its one channel.
void markRange(AppState& state, double startMs, double lengthMs, Marked channels);

}  // namespace kelvora::scope
