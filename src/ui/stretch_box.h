#pragma once
// The stretch panel `StretchBox`: the pan slider between "Slower" and "Faster" and Apply. The
// stretch command shows it and waits until one of its buttons hides it.

#include <QObject>

#include "dsp/stretch.h"
#include "ui/widgets.h"

namespace kelvora::ui {

class StretchBox : public QObject, public dsp::StretchWindow {
  Q_OBJECT
 public:
  explicit StretchBox(FloatingPanel* panel);
  void show() override;
  bool isOpen() const override;
  // Brings the open panel to the front (a second click on its button while the command waits).
  void raise();

 private:
  FloatingPanel* panel_;
  LevelSlider* slider_;
};

}  // namespace kelvora::ui
