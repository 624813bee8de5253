#pragma once
// The edit engine: the Edit palette's word (`editCommand`) run on the marked region. Copy, cut
// and the three pastes move audio through the copy buffer; silence, fade in, fade out, smooth
// ("filter") and zoom change the region in place or the view.
//
// The engine runs the word it is given once; the window hands it one choice per palette visit.

#include <array>
#include <string_view>

#include "core/app_state.h"
#include "document/undo.h"
#include "platform/services.h"

namespace kelvora::edit {

inline constexpr const char* kIncompatible = "Buffer data is incompatable with selection";
inline constexpr const char* kNothingSelected = "Nothing selected";

// The palette's words in the order the engine matches them.
inline constexpr std::array<std::string_view, 10> kEditWords = {
    "copy",    "cut",    "paste",   "pasteinsert", "pastemix",
    "silence", "fadein", "fadeout", "zoom",        "filter"};

// True when `word` is one of kEditWords (without regard to case).
bool isEditWord(std::string_view word);

enum class EditOutcome {
  Done,         // the word ran (or was not a command)
  Refused,      // a paste the buffer compatibility check refused; its message was shown
  BufferEmpty,  // a paste with three buffer words or fewer: nothing to paste, nothing shown
  Failed,       // memory ran out; "Out of memory" was shown and the command stopped
};

// Runs `sel.editCommand` as the engine does: prepares `selStart` and `selLength` (non-negative,
// even, a 16-bit start within the store), runs the first matching command, then, for every word
// but "zoom" and "quit", sets `modified` (the caption then shows its "*"). Commands that change
// samples stop playback first; the wait panel shows throughout. The caller redraws the scope.
EditOutcome runEditCommand(AppState& state, platform::Services& services);

// The tag routine: `copyTag` for the document's depth and the visible boxes.
void setCopyTag(AppState& state);
// The tag it sets, without setting it.
CopyTag copyTagFor(const AppState& state);

// The words of the store the command `word` may change, for its undo record: the prepared region
// with the few words around it that a command reaches, from the audio's end when a write past it
// fills the gap, and up to the end when a command moves one channel or single bytes.
document::WordWindow changedWords(const AppState& state, std::string_view word);

// The buffer compatibility check of the pastes; shows its message when it refuses.
bool pasteAllowed(AppState& state, platform::Services& services);

}  // namespace kelvora::edit
