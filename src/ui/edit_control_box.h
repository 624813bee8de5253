#pragma once
// The Edit palette `EditControlBox`: a small tool window of ten picture buttons laid out in twips
// that the window shows at a hand-off. A button stores its word in `editCommand` on release;
// closing the palette, by its close box or Escape, stores "quit".

#include "core/app_state.h"
#include "edit/palette.h"
#include "ui/widgets.h"

namespace kelvora::ui {

class EditControlBox : public ToolWindow, public edit::PaletteWindow {
  Q_OBJECT
 public:
  static constexpr TwipsRect kSize{0, 0, 2100, 3060};

  // `origin` is the canvas the hand-off's twips are measured from (the main window's).
  EditControlBox(Selection& sel, TwipsCanvas* origin, QWidget* parent);

  void place(double left, double top) override;
  void show() override;
  void hide() override;
  bool isOpen() const override { return isVisible(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  Selection& sel_;
  TwipsCanvas* origin_;
};

}  // namespace kelvora::ui
