#pragma once
// Keeps the user's input away from the commands while one runs. A long command yields to the
// event loop so the window repaints; the input that arrives meanwhile (a second click on Apply,
// a key, a right-click on the scope) is dropped, so no command starts inside another. Repaints,
// timers and window moves still run, and a message box the command shows still takes its answer.

#include <QObject>
#include <functional>

class QEvent;

namespace kelvora::ui {

class InputGate final : public QObject {
 public:
  // `busy` says whether a command is running; the gate watches every event of the application
  // while it lives.
  InputGate(std::function<bool()> busy, QObject* parent);
  ~InputGate() override;

  bool eventFilter(QObject* watched, QEvent* event) override;

  // True for the events that come from the user's hands and can start a command.
  static bool isUserInput(const QEvent& event);

 private:
  std::function<bool()> busy_;
};

}  // namespace kelvora::ui
