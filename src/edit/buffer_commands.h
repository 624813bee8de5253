#pragma once
// The buffer commands: copy, cut, and paste over, paste mix and paste insert of the copy buffer.
// The buffer keeps its own layout (see CopyBuffer), so a paste reads what was copied whatever
// document it came from.

#include "document/undo.h"
#include "edit/edit_region.h"

namespace kelvora::edit {

void copyCommand(Edit& e);
void cutCommand(Edit& e, const document::UndoSnapshot& snapshot);
// Paste over, or with `mix` paste mix: the buffer written over (added to) the region.
void pasteOver(Edit& e, bool mix);
void pasteInsert(Edit& e, const document::UndoSnapshot& snapshot);

}  // namespace kelvora::edit
