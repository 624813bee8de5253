#include "edit/engine.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "core/numeric.h"
#include "document/command_frame.h"
#include "document/undo.h"
#include "edit/buffer_commands.h"
#include "edit/edit_region.h"
#include "edit/region_operations.h"

namespace kelvora::edit {

namespace {

using std::int64_t;

// The command's record: the words its word may change, taken before it runs.
template <class Body>
void undoable(Edit& e, const std::string& word, const char* label, Body&& body) {
  document::withUndoRecord(e.state, e.services, label, changedWords(e.state, word),
                           [&](const document::UndoSnapshot& snapshot) { body(e, snapshot); });
}

// The three pastes share their start: the check, a buffer of more than three, the record.
template <class Paste>
EditOutcome paste(Edit& e, const std::string& word, const char* label, Paste&& body) {
  if (!pasteAllowed(e.state, e.services)) return EditOutcome::Refused;
  if (e.copy.copyLength <= 3) return EditOutcome::BufferEmpty;
  undoable(e, word, label, body);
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
  if (word == "copy") {
    copyCommand(e);
  } else if (word == "cut") {
    undoable(e, word, "Undo Cut", cutCommand);
  } else if (word == "paste") {
    return paste(e, word, "Undo Paste",
                 [](Edit& ed, const document::UndoSnapshot&) { pasteOver(ed, false); });
  } else if (word == "pasteinsert") {
    return paste(e, word, "Undo Paste Insert", pasteInsert);
  } else if (word == "pastemix") {
    return paste(e, word, "Undo Paste Mix",
                 [](Edit& ed, const document::UndoSnapshot&) { pasteOver(ed, true); });
  } else if (word == "silence") {
    undoable(e, word, "Undo Silence", silence);
  } else if (word == "fadein") {
    undoable(e, word, "Undo Fade In",
             [](Edit& ed, const document::UndoSnapshot&) { fade(ed, true); });
  } else if (word == "fadeout") {
    undoable(e, word, "Undo Fade Out",
             [](Edit& ed, const document::UndoSnapshot&) { fade(ed, false); });
  } else if (word == "zoom") {
    zoom(e);
  } else if (word == "filter") {
    undoable(e, word, "Undo Smooth", smooth);
  }
  return EditOutcome::Done;
}

}  // namespace

bool isEditWord(std::string_view word) {
  const std::string lower = toLower(word);
  return std::find(kEditWords.begin(), kEditWords.end(), lower) != kEditWords.end();
}

CopyTag copyTagFor(const AppState& state) {
  const Selection& sel = state.sel;
  const int bits = state.doc.bitsPerSample;
  if (bits != 16 && bits != 8) return CopyTag::None;
  const bool right = sel.rBoxVisible && state.doc.channels != 1;
  if (sel.lBoxVisible && right) return bits == 16 ? CopyTag::Stereo16 : CopyTag::Stereo8;
  if (sel.lBoxVisible || right) return bits == 16 ? CopyTag::Mono16 : CopyTag::Mono8;
  return CopyTag::None;
}

void setCopyTag(AppState& state) {
  if (state.doc.channels == 1) state.sel.rBoxVisible = false;
  state.copy.copyTag = copyTagFor(state);
}

document::WordWindow changedWords(const AppState& state, std::string_view word) {
  const Document& doc = state.doc;
  const auto size = static_cast<std::int64_t>(doc.samples.size());
  const bool eight = doc.bitsPerSample == 8;
  const bool mono = doc.channels == 1;
  const std::int64_t s = state.sel.selStart;
  const std::int64_t n = state.sel.selLength;
  const std::int64_t first = eight ? s / 2 : s;
  const std::int64_t last = eight ? (s + n) / 2 : s + n;
  // Smooth starts up to four frames before the region; a write past the audio's end first fills
  // the words from that end with silence.
  const std::int64_t audioEnd = doc.audioBytes > 0 ? doc.audioWords() - 1 : size;
  const std::int64_t from = std::max<std::int64_t>(std::min(first - 8, audioEnd), 0);
  if (word == "cut" || word == "pasteinsert") {
    const CopyTag tag = word == "cut" ? copyTagFor(state) : state.copy.copyTag;
    const bool oneChannel = tag == CopyTag::Mono16 || tag == CopyTag::Mono8;
    // One channel of a stereo document moves up to the end; so do the bytes after an insert of
    // an odd number of 8-bit mono samples.
    if (oneChannel && !mono) return {from, size};
    if (word == "pasteinsert" && eight && oneChannel && state.copy.words.size() % 2 == 0)
      return {from, size};
    if (word == "pasteinsert") return {from, first + 2};
  }
  return {from, last + 3};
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
    document::sayOutOfMemory(services);
    outcome = EditOutcome::Failed;
  }
  if (word != "zoom" && word != "quit") {
    state.doc.modified = true;
  }
  return outcome;
}

}  // namespace kelvora::edit
