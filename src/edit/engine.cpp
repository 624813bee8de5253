#include "edit/engine.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "core/numeric.h"
#include "document/command_frame.h"
#include "document/undo.h"
#include "edit/buffer_commands.h"
#include "edit/edit_region.h"
#include "edit/region_operations.h"

namespace kelvora::edit {

namespace {

using std::int64_t;

constexpr const char* kOutOfMemory = "Out of memory";

// The three pastes share their start: the check, a buffer of more than three, the snapshot.
template <class Paste>
EditOutcome paste(Edit& e, const char* label, Paste&& body) {
  if (!pasteAllowed(e.state, e.services)) return EditOutcome::Refused;
  if (e.copy.copyLength <= 3) return EditOutcome::BufferEmpty;
  document::withUndoSnapshot(e.state, e.services, label,
                             [&](const document::UndoSnapshot& snapshot) { body(e, snapshot); });
  return EditOutcome::Done;
}

// The region made even and, for the commands that size a buffer by it or loop over it, limited to
// the store first. Zoom shows any region; smooth clips its own line to the store.
void prepareSelection(AppState& state, bool limitToStore) {
  Selection& sel = state.sel;
  const Document& doc = state.doc;
  if (sel.selStart < 0) sel.selStart = 0;
  if (sel.selStart % 2 != 0) sel.selStart += 1;
  // Past the end the region starts at the last word, kept even so it starts on a frame.
  if (doc.bitsPerSample == 16 && sel.selStart > doc.lastWord)
    sel.selStart = doc.lastWord - doc.lastWord % 2;
  if (sel.selLength % 2 != 0) sel.selLength += 1;
  if (!limitToStore) return;
  // The selection counts words of a 16-bit store and bytes of an 8-bit one.
  const std::int64_t words = std::max<std::int64_t>(doc.samples.size(), 0);
  const std::int64_t units = doc.bitsPerSample == 8 ? 2 * words : words;
  if (sel.selStart > units) sel.selStart = units + units % 2;
  const std::int64_t room = units - sel.selStart;
  if (sel.selLength > room) sel.selLength = room + room % 2;
}

EditOutcome dispatch(AppState& state, platform::Services& services, const std::string& word) {
  Edit e(state, services);
  const auto undoable = [&](const char* label, auto&& body) {
    document::withUndoSnapshot(state, services, label,
                               [&](const document::UndoSnapshot& snapshot) { body(e, snapshot); });
  };
  if (word == "copy") {
    copyCommand(e);
  } else if (word == "cut") {
    undoable("Undo Cut", cutCommand);
  } else if (word == "paste") {
    return paste(e, "Undo Paste",
                 [](Edit& ed, const document::UndoSnapshot&) { pasteOver(ed, false); });
  } else if (word == "pasteinsert") {
    return paste(e, "Undo Paste Insert", pasteInsert);
  } else if (word == "pastemix") {
    return paste(e, "Undo Paste Mix",
                 [](Edit& ed, const document::UndoSnapshot&) { pasteOver(ed, true); });
  } else if (word == "silence") {
    undoable("Undo Silence", silence);
  } else if (word == "fadein") {
    undoable("Undo Fade In", [](Edit& ed, const document::UndoSnapshot&) { fade(ed, true); });
  } else if (word == "fadeout") {
    undoable("Undo Fade Out", [](Edit& ed, const document::UndoSnapshot&) { fade(ed, false); });
  } else if (word == "zoom") {
    zoom(e);
  } else if (word == "filter") {
    undoable("Undo Smooth", smooth);
  }
  return EditOutcome::Done;
}

}  // namespace

bool isEditWord(std::string_view word) {
  const std::string lower = toLower(word);
  return std::find(kEditWords.begin(), kEditWords.end(), lower) != kEditWords.end();
}

void setCopyTag(AppState& state) {
  Selection& sel = state.sel;
  CopyBuffer& cb = state.copy;
  cb.copyTag = CopyTag::None;
  if (state.doc.channels == 1) sel.rBoxVisible = false;
  const int bits = state.doc.bitsPerSample;
  if (bits != 16 && bits != 8) return;
  const bool both = sel.lBoxVisible && sel.rBoxVisible;
  if (both)
    cb.copyTag = bits == 16 ? CopyTag::Stereo16 : CopyTag::Stereo8;
  else if (sel.lBoxVisible || sel.rBoxVisible)
    cb.copyTag = bits == 16 ? CopyTag::Mono16 : CopyTag::Mono8;
}

bool pasteAllowed(AppState& state, platform::Services& services) {
  const Selection& sel = state.sel;
  const int bits = state.doc.bitsPerSample;
  if (bits != 16 && bits != 8) return false;
  const CopyTag tag = state.copy.copyTag;
  const bool frame3 = state.doc.channels == 2;
  if (sel.rBoxVisible && frame3 && sel.lBoxVisible) {
    if (tag == (bits == 16 ? CopyTag::Stereo16 : CopyTag::Stereo8)) return true;
    services.prompts.message(kIncompatible);
    return false;
  }
  if (sel.lBoxVisible || sel.rBoxVisible) {
    if (tag == (bits == 16 ? CopyTag::Mono16 : CopyTag::Mono8)) return true;
    services.prompts.message(bits == 16 ? kNothingSelected : kIncompatible);
  }
  return false;
}

EditOutcome runEditCommand(AppState& state, platform::Services& services) {
  const std::string word = toLower(state.sel.editCommand);
  const bool changesSamples = isEditWord(word) && word != "zoom";
  const WaitPanelGuard frame = changesSamples ? document::beginDocumentCommand(state, services)
                                              : document::showWaitPanel(state, services);
  prepareSelection(state, word != "zoom" && word != "filter");
  EditOutcome outcome = EditOutcome::Done;
  try {
    outcome = dispatch(state, services, word);
  } catch (const std::bad_alloc&) {
    // The store or the buffer could not grow: the command stops where it was and says so.
    services.prompts.message(kOutOfMemory, platform::Buttons::Ok, platform::Icon::Warning);
    outcome = EditOutcome::Failed;
  }
  if (word != "zoom" && word != "quit") {
    state.doc.modified = true;
  }
  return outcome;
}

}  // namespace kelvora::edit
