#pragma once
// The Edit palette `EditControlBox`: a small tool window laid out in twips that the window shows
// at a hand-off. Closing it, by its close box or Escape, stores "quit" in `editCommand`.

#include <QWidget>

#include "core/app_state.h"
#include "ui/layout.h"

namespace kelvora::ui {

class EditControlBox : public QWidget {
  Q_OBJECT
 public:
  static constexpr TwipsRect kSize{0, 0, 2100, 3060};

  EditControlBox(Selection& sel, QWidget* parent);
  TwipsCanvas* canvas() const { return canvas_; }
  // Follows the main window's scale.
  void setPixelsPerTwip(double factor);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  Selection& sel_;
  TwipsCanvas* canvas_;
};

}  // namespace kelvora::ui
