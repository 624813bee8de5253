#pragma once
// Test double for Prompts: answers come from a script, and everything shown is recorded so a test
// can check the texts, titles and buttons. A prompt with no scripted answer is recorded as
// unexpected and answered as if the user cancelled.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/prompts.h"

namespace kelvora::platform {

class ScriptedPrompts final : public Prompts {
 public:
  struct Shown {
    std::string kind;  // "message", "input", "open", "save"
    std::string text;  // message text, input prompt, or dialog filter
    std::string title;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    int filterIndex = 0;  // the index a dialog was shown with
    FileDialog dialog;    // a file dialog as it was shown
  };

  // Scripting, in the order the prompts will come.
  void answer(Answer a) { answers_.push_back(a); }
  void enter(std::optional<std::string> text) { texts_.push_back(std::move(text)); }
  void choose(std::optional<std::string> path) { paths_.push_back(std::move(path)); }

  Answer message(const std::string& text, Buttons buttons, Icon icon,
                 const std::string& title) override;
  std::optional<std::string> input(const std::string& prompt, const std::string& title,
                                   const std::string& initial) override;
  std::optional<std::string> openFile(FileDialog& dialog) override;
  std::optional<std::string> saveFile(FileDialog& dialog) override;

  const std::vector<Shown>& shown() const { return shown_; }
  std::vector<std::string> messages() const;  // texts of the message boxes, in order
  int unexpected() const { return unexpected_; }
  bool allAnswersUsed() const { return answers_.empty() && texts_.empty() && paths_.empty(); }

 private:
  std::optional<std::string> dialog(const char* kind, FileDialog& dialog);

  std::deque<Answer> answers_;
  std::deque<std::optional<std::string>> texts_;
  std::deque<std::optional<std::string>> paths_;
  std::vector<Shown> shown_;
  int unexpected_ = 0;
};

}  // namespace kelvora::platform
