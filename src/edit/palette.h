#pragma once
// The hand-off from a right press on the scope to the Edit palette and on to the engine, without
// the window: the palette is reached through a small interface the window implements.
//
// One choice runs once: a right press while the palette already waits recomputes the region and
// moves the palette, but starts no second wait, so the chosen word reaches the engine once.

#include "core/app_state.h"
#include "edit/engine.h"
#include "platform/services.h"
#include "scope/selection.h"

namespace kelvora::edit {

// What the hand-off needs of the palette window (`EditControlBox`). Its buttons store their word
// in `sel.editCommand` on release; closing it stores "quit".
class PaletteWindow {
 public:
  virtual ~PaletteWindow() = default;
  // Left and top edges relative to the main window's, twips.
  virtual void place(double left, double top) = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  // Still shown: not yet closed by its close box or Escape.
  virtual bool isOpen() const = 0;
};

// A right press at (x, y) on `view`. Computes the region from the box, places and shows the
// palette, waits until a word is chosen or the palette is closed ("quit"), hides the palette and
// runs the engine with the word. A press while an earlier one waits returns at once (Done) after
// moving the palette; the waiting one runs the engine. The caller redraws the scope after the outer
// call returns.
EditOutcome handOffToPalette(AppState& state, platform::Services& services, PaletteWindow& palette,
                             scope::View view, double x, double y);

}  // namespace kelvora::edit
