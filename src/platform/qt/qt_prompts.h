#pragma once
// Prompts shown as Qt dialogs over a parent window.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/event_loop.h"
#include "platform/prompts.h"

namespace kelvora::platform {

class QtPrompts final : public Prompts {
 public:
  explicit QtPrompts(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }

  Answer message(const std::string& text, Buttons buttons, Icon icon,
                 const std::string& title) override;
  std::optional<std::string> input(const std::string& prompt, const std::string& title,
                                   const std::string& initial) override;
  std::optional<std::string> openFile(FileDialog& dialog) override;
  std::optional<std::string> saveFile(FileDialog& dialog) override;

 private:
  QPointer<QWidget> parent_;
};

// Lets pending events (repaints first) run. `beforeYield` brings the window up to date with the
// state first, so a command's wait panel is painted before its long work starts.
class QtEventLoop final : public EventLoop {
 public:
  void yield() override;
  void waitForEvents() override;
  std::function<void()> beforeYield;
};

// "Desc|pattern|Desc|pattern" as a Qt name filter list ("Desc (pattern)").
QStringList qtNameFilters(const std::string& filter);

}  // namespace kelvora::platform
