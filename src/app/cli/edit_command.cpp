/*
 * Runs the edit sub-command. Each step text is parsed twice: once by the CLI11 validator, to
 * refuse bad text at parse time, and again in the runner, which can then rely on the result.
 * editFile opens IN, sets undo on or off, gives the undo state a folder of its own and runs the
 * steps in order through runStep. runStep marks a range, calls undo or redo, or hands a palette
 * word to the edit engine through state.sel.editCommand. The first step that fails stops the run,
 * and OUT is not saved.
 */
#include "app/cli/edit_command.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/cli/open_save.h"
#include "app/cli/usage.h"
#include "core/numeric.h"
#include "document/undo.h"
#include "document/undo_records.h"
#include "edit/engine.h"
#include "platform/folders.h"
#include "scope/selection.h"

namespace kelvora::cli {

namespace {

// One step of `edit`: a marking, a palette word, "undo" or "redo".
struct EditStep {
  std::string word;  // "mark", a palette word, "undo" or "redo"
  double startMs = 0;
  double lengthMs = 0;
  scope::Marked channels = scope::Marked::Both;
};

// Accepts only numbers numberWithin finds in 0..kMaxMs. On failure, ms keeps its prior value and
// the reason left in why is dropped.
bool parseMs(std::string_view text, double& ms) {
  std::string why;
  const auto value = numberWithin(text, 0, kMaxMs, why);
  if (value) ms = *value;
  return value.has_value();
}

// "mark=START_MS:LENGTH_MS[:left|right|both]", a palette word, "undo" or "redo"; nothing when
// the text is none of these.
std::optional<EditStep> parseEditStep(const std::string& text) {
  EditStep step;
  // Matching is done on the lowercased text, so "Undo", "Paste" and "MARK=0:10:LEFT" all parse.
  const std::string lower = toLower(text);
  if (lower == "undo" || lower == "redo" || edit::isEditWord(lower)) {
    step.word = lower;
    return step;
  }
  // rfind at position 0 tests only the prefix; any text that is not a known word and lacks "mark="
  // is refused.
  if (lower.rfind("mark=", 0) != 0) return std::nullopt;
  std::vector<std::string> parts;
  std::string rest = lower.substr(5);
  // Splits on every colon: "0:500:left" gives {"0","500","left"}, while "0:500" gives two parts
  // and the channels stay Both.
  for (std::size_t colon; (colon = rest.find(':')) != std::string::npos;) {
    parts.push_back(rest.substr(0, colon));
    rest.erase(0, colon + 1);
  }
  parts.push_back(rest);
  // "mark=5" (one part) and "mark=1:2:3:4" (four parts) are both refused, as is a start or length
  // outside 0..kMaxMs.
  if (parts.size() < 2 || parts.size() > 3 || !parseMs(parts[0], step.startMs) ||
      !parseMs(parts[1], step.lengthMs))
    return std::nullopt;
  if (parts.size() == 3) {
    if (parts[2] == "left")
      step.channels = scope::Marked::Left;
    else if (parts[2] == "right")
      step.channels = scope::Marked::Right;
    else if (parts[2] != "both")
      return std::nullopt;
  }
  step.word = "mark";
  return step;
}

// One step on the open document: false, with why said, when it refused or failed.
bool runStep(AppState& state, platform::Services& services, const EditStep& step) {
  if (step.word == "mark") {
    scope::markRange(state, step.startMs, step.lengthMs, step.channels);
  } else if (step.word == "undo" || step.word == "redo") {
    const bool again = step.word == "redo";
    // Read before undo or redo runs, so the message below speaks of the step before this one.
    const bool recordFailed = state.undo.failureReported;
    const document::UndoResult result =
        again ? document::redo(state, services) : document::undo(state, services);
    // Failed returns with no message from here; only NothingToDo is explained below.
    if (result == document::UndoResult::Failed) return false;
    if (result == document::UndoResult::NothingToDo) {
      std::cerr << (again ? "Nothing was redone.\n" : "Nothing was undone.\n");
      // The causes are tried in this order: undo switched off, then a record that could not be
      // written, then an empty history.
      if (!state.undo.undoEnabled)
        std::cerr << "Undo is off (--no-undo).\n";
      else if (recordFailed)
        std::cerr << "The undo data of the step before could not be written.\n";
      else
        std::cerr << (again ? "No step undone before it can be redone.\n"
                            : "No step before it can be undone.\n");
      return false;
    }
  } else {
    // The engine takes the word from the selection state rather than from a parameter.
    state.sel.editCommand = step.word;
    const edit::EditOutcome outcome = edit::runEditCommand(state, services);
    if (outcome == edit::EditOutcome::Refused) return false;
    if (outcome == edit::EditOutcome::Failed) {
      std::cerr << "The " << step.word << " step could not get the memory it needs.\n";
      return false;
    }
    if (outcome == edit::EditOutcome::BufferEmpty) {
      std::cerr << "Nothing to paste: the copy buffer is empty.\n";
      return false;
    }
  }
  return true;
}

// Opens IN, runs the steps through the edit engine one after another with undo on (unless
// `undoOn` is false), then saves to OUT. A refused paste or an undo or redo that cannot be made
// ends the run before anything is written.
int editFile(AppState& state, platform::Services& services, const std::string& in,
             const std::string& out, const std::vector<EditStep>& steps,
             const std::filesystem::path& dataFolder, bool undoOn) {
  // The run's own undo folder, removed when the run ends.
  std::optional<document::UndoFolder> undoFolder;
  // With --no-undo no folder is made, and state.undo.folder is left as it was.
  if (undoOn) undoFolder.emplace(dataFolder);
  return openActSave(state, services, in, out, [&](const auto&) {
    // Set inside the act, after Open has loaded IN and before the first step runs.
    state.undo.undoEnabled = undoOn;
    if (undoFolder) state.undo.folder = undoFolder->path();
    for (const EditStep& step : steps)
      if (!runStep(state, services, step)) return false;
    return true;
  });
}

struct EditOptions : InOut {
  std::vector<std::string> steps;
  bool noUndo = false;
};

}  // namespace

// The options sit in a shared_ptr held by the runner, so the strings CLI11 fills at parse time
// live until the command runs. out is pointed at for the early output check.
void addEdit(CLI::App& app, Commands& commands, const char* program) {
  auto options = std::make_shared<EditOptions>();
  auto* cmd = app.add_subcommand(
      "edit",
      "Open a WAV or AIF file, run edit steps on it as the Edit palette does (undo is on unless "
      "--no-undo), then save it; a refused paste writes nothing");
  addInOut(*cmd, *options);
  cmd->add_flag("--no-undo", options->noUndo,
                "keep no undo records (faster); undo and redo steps then fail");
  cmd->add_option("steps", options->steps,
                  "mark=START_MS:LENGTH_MS[:left|right|both] (each 0 to 1000000000), copy, "
                  "cut, paste, pasteinsert, "
                  "pastemix, silence, fadein, fadeout, filter, zoom, undo or redo (any number "
                  "of times)")
      ->required()
      ->check(CLI::Validator(
          [](std::string& text) {
            // An empty string tells CLI11 the text is valid; any other string is shown as the
            // error.
            return parseEditStep(text) ? std::string() : "not an edit step: " + text;
          },
          "STEP"));
  commands.push_back({.app = cmd,
                      .out = &options->out,
                      .run = [options, program](AppState& state, platform::Services& services) {
                        std::vector<EditStep> steps;
                        for (const std::string& text : options->steps)
                          steps.push_back(*parseEditStep(text));
                        // The undo folder goes in the data folder found from the start path, and
                        // undo is on unless --no-undo was given.
                        return editFile(state, services, options->in, options->out, steps,
                                        platform::locateFolders(program).data, !options->noUndo);
                      }});
}

}  // namespace kelvora::cli
