#include "support/scripted_prompts.h"

namespace kelvora::platform {

// Records each prompt before answering it, so shown() lists unanswered ones too. Answers are taken
// in script order, one queue per prompt kind. An empty queue counts as unexpected. A scripted
// nullopt is a deliberate cancel and is not counted.
Answer ScriptedPrompts::message(const std::string& text, Buttons buttons, Icon icon,
                                const std::string& title) {
  shown_.push_back({"message", text, title, buttons, icon, 0, {}});
  // No scripted answer is used here, so a script for later OkCancel or YesNo prompts stays in
  // line.
  if (buttons == Buttons::Ok) return Answer::Ok;  // nothing to choose
  if (answers_.empty()) {
    ++unexpected_;
    return Answer::Cancel;
  }
  const Answer a = answers_.front();
  answers_.pop_front();
  return a;
}

std::optional<std::string> ScriptedPrompts::input(const std::string& prompt,
                                                  const std::string& title, const std::string&) {
  // The initial text is ignored. An input is always recorded with OkCancel and no icon.
  shown_.push_back({"input", prompt, title, Buttons::OkCancel, Icon::None, 0, {}});
  if (texts_.empty()) {
    ++unexpected_;
    return std::nullopt;
  }
  auto t = std::move(texts_.front());
  texts_.pop_front();
  return t;
}

std::optional<std::string> ScriptedPrompts::dialog(const char* kind, FileDialog& dialog) {
  // The dialog's filter is recorded as the text, together with its index and a copy of the whole
  // dialog as it was at that moment.
  shown_.push_back(
      {kind, dialog.filter, "", Buttons::OkCancel, Icon::None, dialog.filterIndex, dialog});
  if (paths_.empty()) {
    ++unexpected_;
    return std::nullopt;
  }
  auto p = std::move(paths_.front());
  paths_.pop_front();
  return p;
}

// Open and save share one path queue, so paths are scripted in the order the dialogs of both kinds
// appear.
std::optional<std::string> ScriptedPrompts::openFile(FileDialog& d) {
  return dialog("open", d);
}
std::optional<std::string> ScriptedPrompts::saveFile(FileDialog& d) {
  return dialog("save", d);
}

std::vector<std::string> ScriptedPrompts::messages() const {
  std::vector<std::string> out;
  for (const auto& s : shown_)
    if (s.kind == "message") out.push_back(s.text);
  return out;
}

}  // namespace kelvora::platform
