#pragma once
// The main window: shows the document's state and forwards button presses to the commands.

#include <QLabel>
#include <QMainWindow>

#include "core/app_state.h"
#include "platform/services.h"

namespace kelvora::ui {

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow(AppState& state, platform::Services& services, QWidget* parent = nullptr);

  // Shows the state as it stands after a command.
  void refresh();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  AppState& state_;
  platform::Services& services_;
  QLabel* summary_ = nullptr;
};

}  // namespace kelvora::ui
