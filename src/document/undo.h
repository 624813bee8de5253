#pragma once
// One level of undo for the commands that change samples in place. Before such a command changes
// the store it writes the whole store to the undo file (a header line with the word count and a
// checksum, then text, one word per line, CR LF) and records a label naming the action; Undo
// reads the file back and restores it only when count and checksum agree.
//
// The snapshot is a transaction: `withUndoSnapshot` takes it and then runs the change, which
// receives the snapshot as proof. Only that call can make one, and a nested call inside a change
// takes none, so a command can neither forget its snapshot nor take it twice.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "core/app_state.h"
#include "platform/services.h"

namespace kelvora::document {

inline constexpr const char* kCantUndo = "Can't Undo";
inline constexpr const char* kUndoFileName = "tempdata.txt";
inline constexpr const char* kUndoUnavailable = "Undo is not available: ";

// The undo file in the per-user data folder.
std::filesystem::path undoFilePath(const std::filesystem::path& dataFolder);

// The undo file of one run of the batch tool, so that a batch edit never replaces the undo data of
// an editor window: "tempdata-cli-<pid>.txt" in the data folder.
std::filesystem::path batchUndoFilePath(const std::filesystem::path& dataFolder, pid_t owner);
// Removes the batch tool's undo files whose process no longer runs.
void removeStaleBatchUndoFiles(const std::filesystem::path& dataFolder);

class UndoSnapshot {
 public:
  UndoSnapshot(const UndoSnapshot&) = delete;
  UndoSnapshot& operator=(const UndoSnapshot&) = delete;

 private:
  UndoSnapshot() = default;
  template <class Change>
  friend void withUndoSnapshot(AppState&, platform::Services&, const char*, Change&&);
};

// Writes the store (words 0..lastWord) to the undo file and records `label`; with undo switched
// off it does nothing. A file that cannot be written completely is not an undo: `undoLabel`
// becomes "Can't Undo", and the user is told once until a snapshot succeeds again. Called only
// through withUndoSnapshot.
void takeUndoSnapshot(AppState& state, platform::Services& services, const char* label);

// Takes the snapshot labelled `label`, then runs `change(snapshot)`.
template <class Change>
void withUndoSnapshot(AppState& state, platform::Services& services, const char* label,
                      Change&& change) {
  const UndoSnapshot snapshot;
  if (state.undo.snapshotOpen) {
    std::forward<Change>(change)(snapshot);
    return;
  }
  takeUndoSnapshot(state, services, label);
  state.undo.snapshotOpen = true;
  struct Close {
    bool& open;
    ~Close() { open = false; }
  } close{state.undo.snapshotOpen};
  std::forward<Change>(change)(snapshot);
}

enum class UndoResult {
  Restored,     // the store is as it was at the snapshot
  NothingToDo,  // no action to undo
  // The undo file is missing, short, fails its check or is no regular file of the user's; the
  // document is unchanged, the user told.
  Failed,
};

// Undo (the undo window's button): restores words 0..undoLength and `lastWord` from the file,
// the audio extent and the format (bits, channels, rate) with them, and sets `undoLabel` to "Can't
// Undo". The wait panel shows meanwhile. The caller redraws the scope.
UndoResult undo(AppState& state, platform::Services& services);

// The undo window (`UndoForm`) and the Undo button around it. The window calls these; the Undo
// button shows it, waits (yielding) until it is hidden, then calls finishUndoWindow.
//
// Opening: the check box `EnabledCheck` shows `undoEnabled`, `undoRequest` empties, and the
// result is the caption of `UndoBut`: `undoLabel`, or "Can't Undo" while undo is off.
std::string openUndoWindow(AppState& state);
// `UndoBut` pressed: the request is noted; the window then closes.
void pressUndoButton(AppState& state);
// The window closes (its close box or after the button): the check box takes effect.
void closeUndoWindow(AppState& state);
// After the window is hidden: undoes when the button was pressed and there is an action to undo
// (the label decides, not the caption, so switching undo off in the same visit still undoes).
UndoResult finishUndoWindow(AppState& state, platform::Services& services);

// The undo file's text for `count` words: each as a signed decimal followed by CR LF. `out` must
// hold kMaxUndoLine bytes per word; returns the bytes written.
inline constexpr std::size_t kMaxUndoLine = 8;  // "-32768\r\n"
std::size_t formatUndoText(const std::int16_t* words, std::size_t count, char* out);

// Reads up to `count` numbers separated by blanks and line ends into `words`. Stops at the first
// text that is not a number in the word range, which marks the text damaged.
struct ParsedWords {
  std::size_t count = 0;
  bool damaged = false;
  std::size_t end = 0;  // just after the last number read
};
ParsedWords parseUndoText(const char* text, std::size_t size, std::int16_t* words,
                          std::size_t count);

// The header line: kUndoFileTag, the word count and the checksum of the words (16 hexadecimal
// digits), blank-separated, then CR LF.
inline constexpr const char* kUndoFileTag = "kelvora-undo";
inline constexpr std::size_t kMaxUndoHeader = 64;
struct UndoHeader {
  std::size_t words = 0;
  std::uint64_t checksum = 0;
};
// Writes the header into `out` (kMaxUndoHeader bytes); returns its length.
std::size_t formatUndoHeader(std::size_t words, std::uint64_t checksum, char* out);
// The header at the start of `text`: the length of its line, or 0 when the text does not start
// with a whole, well-formed header.
std::size_t parseUndoHeader(const char* text, std::size_t size, UndoHeader& header);

// The checksum of words, continued from `sum` (kUndoChecksumStart for the first words).
inline constexpr std::uint64_t kUndoChecksumStart = 0xcbf29ce484222325u;
std::uint64_t undoChecksum(std::uint64_t sum, const std::int16_t* words, std::size_t count);

}  // namespace kelvora::document
