#pragma once
// The region operations: silence, fade in, fade out, smooth (the straight line) and zoom.

#include "document/undo.h"
#include "edit/edit_region.h"

namespace kelvora::edit {

void silence(Edit& e, const document::UndoSnapshot& snapshot);
void fade(Edit& e, bool in);
void smooth(Edit& e, const document::UndoSnapshot& snapshot);
// The scope shows the region.
void zoom(Edit& e);

}  // namespace kelvora::edit
