/*
 * Moves the palette to the press and, unless an earlier press already waits, shows it, waits for a
 * choice or its closing, hides it and runs the engine once with that word.
 */
#include "edit/palette.h"

namespace kelvora::edit {

EditOutcome handOffToPalette(AppState& state, platform::Services& services, PaletteWindow& palette,
                             scope::View view, double x, double y) {
  const scope::PalettePlace place = scope::handOff(state, view, x, y);
  palette.place(place.left, place.top);
  if (state.sel.paletteWaiting) return EditOutcome::Done;

  state.sel.paletteWaiting = true;
  // Clears the waiting flag should the wait or a palette call throw.
  struct Done {
    bool& waiting;
    ~Done() { waiting = false; }
  } done{state.sel.paletteWaiting};
  palette.show();
  scope::awaitEditCommand(state, services.loop, [&palette] { return palette.isOpen(); });
  palette.hide();
  state.sel.paletteWaiting = false;
  return runEditCommand(state, services);
}

}  // namespace kelvora::edit
