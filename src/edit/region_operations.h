#pragma once
// The region operations: silence, fade in, fade out, smooth (the straight line) and zoom.

#include "edit/edit_region.h"
#include "edit/undo.h"

namespace kelvora::edit {

void silence(Edit& e, const UndoSnapshot& snapshot);
void fade(Edit& e, bool in);
void smooth(Edit& e, const UndoSnapshot& snapshot);
// The scope shows the region.
void zoom(Edit& e);

}  // namespace kelvora::edit
