#pragma once
// The undo window `UndoForm`: the heading, the button that undoes the last action, the "Enable
// Undo" check box and a note. The Undo button of the Effects bar shows it for one visit and waits
// until it is hidden; every close, by its close box or after the button, lets the check box take
// effect.

#include <QWidget>

#include "core/app_state.h"
#include "ui/layout.h"

class QCheckBox;
class QPushButton;

namespace kelvora::ui {

class UndoForm : public QWidget {
  Q_OBJECT
 public:
  static constexpr TwipsRect kSize{0, 0, 3840, 2610};

  UndoForm(AppState& state, QWidget* parent);
  // Shows the window for a visit with `caption` on its button and the check box as the state has
  // it.
  void showVisit(const QString& caption);
  // Follows the main window's scale.
  void setPixelsPerTwip(double factor);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  AppState& state_;
  TwipsCanvas* canvas_;
  QPushButton* button_;
  QCheckBox* enabled_;
};

}  // namespace kelvora::ui
