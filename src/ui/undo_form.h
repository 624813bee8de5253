#pragma once
// The undo window `UndoForm`: the heading, the button that undoes the last action and the one
// under it that redoes the action undone last, the "Enable Undo" check box and a note. The Undo
// button of the Effects bar shows it for one visit and waits until it is hidden; every close, by
// its close box or after the button, lets the check box take effect.

#include "core/app_state.h"
#include "platform/services.h"
#include "ui/widgets.h"

namespace kelvora::ui {

class UndoForm : public ToolWindow {
  Q_OBJECT
 public:
  static constexpr TwipsRect kSize{0, 0, 3840, 2610};

  UndoForm(AppState& state, QWidget* parent);
  // The Undo button: shows the window for one visit, waits until it is hidden, then undoes (or
  // redoes) if its button was pressed. Returns false, only bringing the window to the front, while
  // a visit is already open.
  bool visit(platform::Services& services);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  AppState& state_;
  QPushButton* button_;
  QPushButton* redo_;
  QCheckBox* enabled_;
};

}  // namespace kelvora::ui
