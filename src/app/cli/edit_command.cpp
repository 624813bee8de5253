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
#include "edit/engine.h"
#include "platform/folders.h"
#include "scope/selection.h"

namespace kelvora::cli {

namespace {

// One step of `edit`: a marking, a palette word or "undo".
struct EditStep {
  std::string word;  // "mark", a palette word or "undo"
  double startMs = 0;
  double lengthMs = 0;
  scope::Marked channels = scope::Marked::Both;
};

bool parseMs(std::string_view text, double& ms) {
  std::string why;
  const auto value = numberWithin(text, 0, kMaxMs, why);
  if (value) ms = *value;
  return value.has_value();
}

// "mark=START_MS:LENGTH_MS[:left|right|both]", a palette word or "undo"; nothing when the text is
// none of these.
std::optional<EditStep> parseEditStep(const std::string& text) {
  EditStep step;
  const std::string lower = toLower(text);
  if (lower == "undo" || edit::isEditWord(lower)) {
    step.word = lower;
    return step;
  }
  if (lower.rfind("mark=", 0) != 0) return std::nullopt;
  std::vector<std::string> parts;
  std::string rest = lower.substr(5);
  for (std::size_t colon; (colon = rest.find(':')) != std::string::npos;) {
    parts.push_back(rest.substr(0, colon));
    rest.erase(0, colon + 1);
  }
  parts.push_back(rest);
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

// The run's own undo file, removed when the run ends.
struct BatchUndoFile {
  std::filesystem::path path;
  explicit BatchUndoFile(const std::filesystem::path& folder)
      : path(document::batchUndoFilePath(folder, ::getpid())) {}
  ~BatchUndoFile() {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
};

// One step on the open document: false, with why said, when it refused or failed.
bool runStep(AppState& state, platform::Services& services, const EditStep& step) {
  if (step.word == "mark") {
    scope::markRange(state, step.startMs, step.lengthMs, step.channels);
  } else if (step.word == "undo") {
    const bool snapshotFailed = state.undo.failureReported;
    const document::UndoResult result = document::undo(state, services);
    if (result == document::UndoResult::Failed) return false;
    if (result == document::UndoResult::NothingToDo) {
      std::cerr << "Nothing was undone.\n"
                << (snapshotFailed ? "The undo data of the step before could not be written.\n"
                                   : "No step before it can be undone.\n");
      return false;
    }
  } else {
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

// Opens IN, runs the steps through the edit engine one after another with undo on, then saves to
// OUT. A refused paste or an undo that cannot be made ends the run before anything is written.
int editFile(AppState& state, platform::Services& services, const std::string& in,
             const std::string& out, const std::vector<EditStep>& steps,
             const std::filesystem::path& dataFolder) {
  const BatchUndoFile undoFile(dataFolder);
  return openActSave(state, services, in, out, [&](const auto&) {
    state.undo.undoEnabled = true;
    state.undo.undoFile = undoFile.path.string();
    for (const EditStep& step : steps)
      if (!runStep(state, services, step)) return false;
    return true;
  });
}

struct EditOptions : InOut {
  std::vector<std::string> steps;
};

}  // namespace

void addEdit(CLI::App& app, Commands& commands, const char* program) {
  auto options = std::make_shared<EditOptions>();
  auto* cmd = app.add_subcommand(
      "edit",
      "Open a WAV or AIF file, run edit steps on it as the Edit palette does (undo is on), then "
      "save it; a refused paste writes nothing");
  addInOut(*cmd, *options);
  cmd->add_option("steps", options->steps,
                  "mark=START_MS:LENGTH_MS[:left|right|both] (each 0 to 1000000000), copy, "
                  "cut, paste, pasteinsert, "
                  "pastemix, silence, fadein, fadeout, filter, zoom or undo")
      ->required()
      ->check(CLI::Validator(
          [](std::string& text) {
            return parseEditStep(text) ? std::string() : "not an edit step: " + text;
          },
          "STEP"));
  commands.push_back({.app = cmd,
                      .out = &options->out,
                      .run = [options, program](AppState& state, platform::Services& services) {
                        std::vector<EditStep> steps;
                        for (const std::string& text : options->steps)
                          steps.push_back(*parseEditStep(text));
                        return editFile(state, services, options->in, options->out, steps,
                                        platform::locateFolders(program).data);
                      }});
}

}  // namespace kelvora::cli
