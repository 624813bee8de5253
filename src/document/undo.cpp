#include "document/undo.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "core/numeric.h"
#include "document/command_frame.h"
#include "document/extent.h"

namespace kelvora::document {

namespace {

constexpr const char* kUndoPrefix = "Undo";
constexpr const char* kRedoPrefix = "Redo";
constexpr const char* kOverLimit = "the undo data would be larger than the undo size limit";

std::string recordPath(const UndoState& undo, const std::string& name) {
  return undo.folder + "/" + name;
}

std::string nextRecordName(UndoState& undo) {
  return std::to_string(undo.nextRecord++) + ".rec";
}

void removeRecords(const UndoState& undo, std::vector<UndoStep>& steps) {
  for (const UndoStep& step : steps) ::unlink(recordPath(undo, step.record).c_str());
  steps.clear();
}

// The words up to the last one that is not 0: a whole store is recorded without its silent end
// (the never-written half of a loaded file's store), which the record's store size gives back.
std::size_t withoutSilentEnd(const std::int16_t* words, std::size_t count) {
  while (count >= 4) {
    std::uint64_t four = 0;
    std::memcpy(&four, words + count - 4, sizeof four);
    if (four != 0) break;
    count -= 4;
  }
  while (count > 0 && words[count - 1] == 0) --count;
  return count;
}

std::uint64_t limitOf(UndoState& undo) {
  if (undo.limitBytes == 0) undo.limitBytes = defaultUndoLimit(undo.folder);
  return undo.limitBytes;
}

void showLabels(UndoState& undo) {
  undo.undoLabel = undo.undoSteps.empty() ? kCantUndo : undo.undoSteps.back().label;
  undo.undoTooltip = undo.undoLabel;
  undo.redoLabel = undo.redoSteps.empty() ? kCantRedo : redoLabelFor(undo.redoSteps.back().label);
}

// Drops the oldest steps until the records fit the limit: first the history's oldest, then the
// redo list's farthest; the step just added (the newest of `kept`) stays.
void keepWithinLimit(UndoState& undo, const std::vector<UndoStep>& kept) {
  const std::uint64_t limit = limitOf(undo);
  std::uint64_t total = 0;
  for (const auto* steps : {&undo.undoSteps, &undo.redoSteps})
    for (const UndoStep& step : *steps) total += step.bytes;
  for (auto* steps : {&undo.undoSteps, &undo.redoSteps}) {
    const std::size_t least = steps == &kept ? 1 : 0;
    while (total > limit && steps->size() > least) {
      total -= steps->front().bytes;
      ::unlink(recordPath(undo, steps->front().record).c_str());
      steps->erase(steps->begin());
    }
  }
}

// A record could not be written: the steps that lead back through it are gone with it.
void loseSteps(UndoState& undo, platform::Services& services, std::vector<UndoStep>& steps,
               const std::string& why) {
  removeRecords(undo, steps);
  if (!undo.failureReported) services.prompts.message(kUndoUnavailable + why);
  undo.failureReported = true;
}

// The words `words` take the place of `replaced` words from `at` on; the store grows or shrinks
// by the difference.
void splice(Document& doc, std::int64_t at, std::int64_t replaced,
            const std::vector<std::int16_t>& words) {
  const auto count = static_cast<std::int64_t>(words.size());
  // The record gives the extent back afterwards; meanwhile all of the store is the document's and
  // no silence is filled in for an extent that grows.
  doc.lastWord = doc.samples.upper();
  doc.audioBytes = 0;
  if (count < replaced)
    removeWords(doc, at + count, replaced - count);
  else if (count > replaced)
    insertWords(doc, at + replaced, count - replaced);
  std::copy(words.begin(), words.end(), doc.samples.data() + at);
}

void giveShape(AppState& state, const DocumentShape& shape) {
  Document& doc = state.doc;
  if (static_cast<std::int64_t>(doc.samples.size()) != shape.storeWords)
    doc.samples.resize(shape.storeWords - 1);
  const bool formatChanged = doc.bitsPerSample != shape.bitsPerSample ||
                             doc.channels != shape.channels || doc.sampleRate != shape.sampleRate;
  copyShapeFields(shape, doc);
  if (formatChanged) showFormat(state);
  showLength(state);
}

// Takes the newest step of `from` (the history for an undo, the redo list for a redo) and moves
// it to `to`.
UndoResult takeStep(AppState& state, platform::Services& services, bool again) {
  UndoState& undo = state.undo;
  std::vector<UndoStep>& from = again ? undo.redoSteps : undo.undoSteps;
  std::vector<UndoStep>& to = again ? undo.undoSteps : undo.redoSteps;
  if (from.empty()) return UndoResult::NothingToDo;
  const WaitPanelGuard frame = beginDocumentCommand(state, services);
  Document& doc = state.doc;
  const UndoStep step = from.back();

  RecordReader reader(recordPath(undo, step.record));
  std::string error = reader.error();
  const RecordHeader h = reader.header();
  const auto size = static_cast<std::uint64_t>(doc.samples.size());
  if (error.empty() && h.whole == 0 &&
      (!sameLayout(shapeOf(doc), h.expects) || h.at > size || h.replaced > size - h.at ||
       wordsChecksum(doc.samples.data() + h.at, h.replaced) != h.replacedSum))
    error = "the document has changed since that step";
  if (error.empty() &&
      (h.restores.storeWords < 1 ||
       (h.whole != 0 && h.words > static_cast<std::uint64_t>(h.restores.storeWords))))
    error = "the undo data is damaged";
  SampleStore whole;
  std::vector<std::int16_t> words;
  if (error.empty()) {
    try {
      if (h.whole != 0) {
        whole.dimension(h.restores.storeWords - 1);
        error = reader.read(whole.data());
      } else {
        words.resize(h.words);
        error = reader.read(words.data());
      }
    } catch (const std::bad_alloc&) {
      error = "there is not enough memory";
    }
  }
  if (!error.empty()) {
    services.prompts.message((again ? "Nothing was redone: " : "Nothing was undone: ") + error +
                             ".");
    return UndoResult::Failed;
  }

  // Before the words go, the record that takes this step the other way.
  const std::string name = nextRecordName(undo);
  RecordWriter back(undo.folder, name);
  const std::uint64_t at = h.whole != 0 ? 0 : h.at;
  const std::uint64_t replaced = h.whole != 0 ? size : h.replaced;
  back.writeWords(doc.samples.data() + at,
                  h.whole != 0 ? withoutSilentEnd(doc.samples.data(), size) : replaced);
  RecordHeader inverse;
  inverse.whole = h.whole;
  inverse.at = at;
  inverse.replaced = h.whole != 0 ? static_cast<std::uint64_t>(h.restores.storeWords) : h.words;
  inverse.replacedSum = h.wordsSum;
  inverse.restores = shapeOf(doc);
  inverse.expects = h.restores;
  const bool kept = back.finish(inverse);

  if (h.whole != 0)
    doc.samples = std::move(whole);
  else
    splice(doc, static_cast<std::int64_t>(h.at), static_cast<std::int64_t>(h.replaced), words);
  giveShape(state, h.restores);

  ::unlink(recordPath(undo, step.record).c_str());
  from.pop_back();
  if (kept) {
    to.push_back({step.label, name, back.bytes()});
    undo.failureReported = false;
  } else {
    loseSteps(undo, services, to, back.error());
  }
  keepWithinLimit(undo, to);
  showLabels(undo);
  return UndoResult::Restored;
}

}  // namespace

PendingRecord beginRecord(AppState& state, platform::Services&, const char* label,
                          WordWindow window) {
  PendingRecord record;
  UndoState& undo = state.undo;
  if (!undo.undoEnabled) return record;
  const Document& doc = state.doc;
  record.active = true;
  record.label = label;
  record.before = shapeOf(doc);
  const auto size = static_cast<std::int64_t>(doc.samples.size());
  // A store longer than the document's words is cut to them by a change of length: its end is
  // part of the change then.
  if (doc.samples.upper() != doc.lastWord) window.end = size;
  window.first = std::clamp<std::int64_t>(window.first, 0, size);
  window.end = std::clamp<std::int64_t>(window.end, window.first, size);
  record.window = window;
  if (window.first == 0 && window.end == size) {
    // The whole store goes to its record before the change, straight from the store.
    record.name = nextRecordName(undo);
    const std::size_t used = withoutSilentEnd(doc.samples.data(), static_cast<std::size_t>(size));
    if (2 * static_cast<std::uint64_t>(used) > limitOf(undo)) {
      record.error = kOverLimit;
      return record;
    }
    record.writer = std::make_unique<RecordWriter>(undo.folder, record.name);
    record.writer->writeWords(doc.samples.data(), used);
  } else {
    record.words.assign(doc.samples.data() + window.first, doc.samples.data() + window.end);
  }
  return record;
}

void finishRecord(AppState& state, platform::Services& services, PendingRecord& record) {
  if (!record.active) return;
  UndoState& undo = state.undo;
  const Document& doc = state.doc;
  RecordHeader header;
  header.restores = record.before;
  header.expects = shapeOf(doc);
  std::string error = record.error;
  std::string name = record.name;
  std::unique_ptr<RecordWriter> writer = std::move(record.writer);
  if (!error.empty()) {
    // Nothing was written.
  } else if (writer) {
    header.whole = 1;
    header.replaced = doc.samples.size();
  } else {
    // The changed words now: the window, longer or shorter by what the store gained or lost.
    const auto before = static_cast<std::int64_t>(record.words.size());
    const auto size = static_cast<std::int64_t>(doc.samples.size());
    const std::int64_t after = before + size - record.before.storeWords;
    const std::int64_t first = record.window.first;
    if (after < 0 || first + after > size) {
      error = "the change went beyond the words recorded";
    } else {
      // Only the words that differ: the same words at either end of the window are left out.
      const std::int16_t* now = doc.samples.data() + first;
      std::int64_t head = 0;
      while (head < before && head < after && record.words[head] == now[head]) ++head;
      std::int64_t tail = 0;
      while (tail < before - head && tail < after - head &&
             record.words[before - 1 - tail] == now[after - 1 - tail])
        ++tail;
      header.at = static_cast<std::uint64_t>(first + head);
      header.replaced = static_cast<std::uint64_t>(after - head - tail);
      header.replacedSum = wordsChecksum(now + head, header.replaced);
      name = nextRecordName(undo);
      writer = std::make_unique<RecordWriter>(undo.folder, name);
      writer->writeWords(record.words.data() + head,
                         static_cast<std::size_t>(before - head - tail));
    }
  }
  if (error.empty() && !writer->finish(header)) error = writer->error();
  if (error.empty() && writer->bytes() > limitOf(undo)) {
    error = kOverLimit;
    ::unlink(recordPath(undo, name).c_str());
  }
  removeRecords(undo, undo.redoSteps);
  if (!error.empty()) {
    loseSteps(undo, services, undo.undoSteps, error);
    showLabels(undo);
    return;
  }
  undo.failureReported = false;
  undo.undoSteps.push_back({record.label, name, writer->bytes()});
  keepWithinLimit(undo, undo.undoSteps);
  showLabels(undo);
}

UndoResult undo(AppState& state, platform::Services& services) {
  return takeStep(state, services, false);
}

UndoResult redo(AppState& state, platform::Services& services) {
  return takeStep(state, services, true);
}

std::string redoLabelFor(const std::string& undoLabel) {
  const std::string prefix = kUndoPrefix;
  if (undoLabel.rfind(prefix, 0) == 0) return kRedoPrefix + undoLabel.substr(prefix.size());
  return std::string(kRedoPrefix) + " " + undoLabel;
}

void clearHistory(UndoState& undo) {
  removeRecords(undo, undo.undoSteps);
  removeRecords(undo, undo.redoSteps);
  showLabels(undo);
}

std::string openUndoWindow(AppState& state) {
  UndoState& undo = state.undo;
  undo.enableUndoChecked = undo.undoEnabled;
  undo.undoRequest.clear();
  return undo.undoEnabled ? undo.undoLabel : kCantUndo;
}

std::string redoCaption(const AppState& state) {
  return state.undo.undoEnabled ? state.undo.redoLabel : kCantRedo;
}

void pressUndoButton(AppState& state) {
  state.undo.undoRequest = "undo";
}

void pressRedoButton(AppState& state) {
  state.undo.undoRequest = "redo";
}

void closeUndoWindow(AppState& state) {
  state.undo.undoEnabled = state.undo.enableUndoChecked;
}

UndoResult finishUndoWindow(AppState& state, platform::Services& services) {
  const std::string request = toLower(state.undo.undoRequest);
  if (request == "undo") return undo(state, services);
  if (request == "redo") return redo(state, services);
  return UndoResult::NothingToDo;
}

}  // namespace kelvora::document
