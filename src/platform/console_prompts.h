#pragma once
// Prompts for batch use: messages go to a stream (standard error), questions take the answer
// that changes nothing (No, Cancel), and no dialog can be shown.

#include <ostream>

#include "platform/prompts.h"

namespace kelvora::platform {

class ConsolePrompts final : public Prompts {
 public:
  explicit ConsolePrompts(std::ostream& out) : out_(out) {}

  Answer message(const std::string& text, Buttons buttons, Icon, const std::string&) override {
    out_ << text << '\n';
    switch (buttons) {
      case Buttons::Ok:
        return Answer::Ok;
      case Buttons::YesNo:
        return Answer::No;
      default:
        return Answer::Cancel;
    }
  }
  std::optional<std::string> input(const std::string&, const std::string&,
                                   const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> openFile(FileDialog&) override { return std::nullopt; }
  std::optional<std::string> saveFile(FileDialog&) override { return std::nullopt; }

 private:
  std::ostream& out_;
};

}  // namespace kelvora::platform
