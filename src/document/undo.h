#pragma once
// The undo history: every command that changes samples in place records, before its change takes
// effect, what it replaces; Undo takes back the newest step and Redo applies again the one undone
// last. A new recorded step empties the redo list.
//
// A region edit records only the words it replaces, removes or inserts before, and where; a
// whole-document command records the whole store. The records live in this run's folder
// (undo_records.h), their total size limited by `limitBytes`, the oldest steps dropped first.
//
// The record is a transaction: `withUndoRecord` (or `withUndoSnapshot` for the whole store)
// begins it, runs the change, which receives the snapshot as proof, and completes it. Only that
// call can make one, and a nested call inside a change takes none, so a command can neither
// forget its record nor take it twice.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/app_state.h"
#include "document/undo_records.h"
#include "platform/services.h"

namespace kelvora::document {

inline constexpr const char* kCantUndo = "Can't Undo";
inline constexpr const char* kCantRedo = "Can't Redo";
inline constexpr const char* kUndoUnavailable = "Undo is not available: ";

// The words of the store, numbered as before a change, that the change may replace, remove or
// insert words among: every word before `first` stays where it is, and every word from `end` on
// stays in its order right after the changed ones, however the store's length changes.
struct WordWindow {
  std::int64_t first = 0;
  std::int64_t end = 0;
};
inline constexpr WordWindow kWholeStore{0, std::numeric_limits<std::int64_t>::max()};

class UndoSnapshot {
 public:
  UndoSnapshot(const UndoSnapshot&) = delete;
  UndoSnapshot& operator=(const UndoSnapshot&) = delete;

 private:
  UndoSnapshot() = default;
  template <class Change>
  friend void withUndoRecord(AppState&, platform::Services&, const char*, WordWindow, Change&&);
};

// A record between its start and its completion.
struct PendingRecord {
  bool active = false;
  std::string label;
  std::string name;   // the record's file name
  std::string error;  // why it cannot be written, found before the change
  WordWindow window;
  DocumentShape before;
  std::vector<std::int16_t> words;       // a region's words before the change
  std::unique_ptr<RecordWriter> writer;  // the whole store, written before the change
};

// Starts the record of a change of `window`: with undo switched off, none. Called only through
// withUndoRecord.
PendingRecord beginRecord(AppState& state, platform::Services& services, const char* label,
                          WordWindow window);
// Completes it once the change is made: the step joins the history and the redo list empties. A
// record that cannot be written is no step: the history empties, "Can't Undo", and the user is
// told once until a record succeeds again.
void finishRecord(AppState& state, platform::Services& services, PendingRecord& record);

// Records `window` under `label`, then runs `change(snapshot)`.
template <class Change>
void withUndoRecord(AppState& state, platform::Services& services, const char* label,
                    WordWindow window, Change&& change) {
  const UndoSnapshot snapshot;
  if (state.undo.snapshotOpen) {
    std::forward<Change>(change)(snapshot);
    return;
  }
  PendingRecord record = beginRecord(state, services, label, window);
  state.undo.snapshotOpen = true;
  try {
    std::forward<Change>(change)(snapshot);
  } catch (...) {
    // What the change did before it stopped is still taken back by the record.
    state.undo.snapshotOpen = false;
    finishRecord(state, services, record);
    throw;
  }
  state.undo.snapshotOpen = false;
  finishRecord(state, services, record);
}

// The whole store recorded under `label`, then `change(snapshot)`.
template <class Change>
void withUndoSnapshot(AppState& state, platform::Services& services, const char* label,
                      Change&& change) {
  withUndoRecord(state, services, label, kWholeStore, std::forward<Change>(change));
}

enum class UndoResult {
  Restored,     // the step was taken back (or applied again)
  NothingToDo,  // no step to take
  // The record is missing, damaged or no regular file of the user's, or does not fit the
  // document; the document is unchanged, the user told.
  Failed,
};

// Undo: the newest step is taken back (the store, its extent and its format) and moves to the
// redo list. The wait panel shows meanwhile. The caller redraws the scope.
UndoResult undo(AppState& state, platform::Services& services);
// Redo: the step undone last is applied again, word for word, and moves back to the history.
UndoResult redo(AppState& state, platform::Services& services);

// "Redo Cut" for "Undo Cut": the caption that names a step to apply again.
std::string redoLabelFor(const std::string& undoLabel);

// Empties the history and the redo list, removing their records.
void clearHistory(UndoState& undo);

// The undo window (`UndoForm`) and the Undo button around it. The window calls these; the Undo
// button shows it, waits (yielding) until it is hidden, then calls finishUndoWindow.
//
// Opening: the check box `EnabledCheck` shows `undoEnabled`, `undoRequest` empties, and the
// result is the caption of `UndoBut`: `undoLabel`, or "Can't Undo" while undo is off.
std::string openUndoWindow(AppState& state);
// The caption of `RedoBut`: `redoLabel`, or "Can't Redo" while undo is off.
std::string redoCaption(const AppState& state);
// `UndoBut` pressed: the request is noted; the window then closes.
void pressUndoButton(AppState& state);
// `RedoBut` pressed: the same for a redo.
void pressRedoButton(AppState& state);
// The window closes (its close box or after a button): the check box takes effect.
void closeUndoWindow(AppState& state);
// After the window is hidden: undoes (or redoes) when its button was pressed and there is a step
// to take (the label decides, not the caption, so switching undo off in the same visit still
// undoes).
UndoResult finishUndoWindow(AppState& state, platform::Services& services);

}  // namespace kelvora::document
