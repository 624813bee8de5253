#pragma once
// The stretch panel `StretchBox`: the pan slider between "Slower" and "Faster" and Apply. The
// stretch command shows it and waits until one of its buttons hides it.

#include <QObject>

#include "dsp/stretch.h"
#include "ui/commands.h"
#include "ui/widgets.h"

namespace kelvora::ui {

class StretchBox : public QObject, public dsp::StretchWindow {
  Q_OBJECT
 public:
  StretchBox(FloatingPanel* panel, Commands commands);
  // The Extract button: the time stretch, which shows the panel and waits on it. A click while
  // the panel waits only brings it to the front.
  void run();
  void show() override;
  bool isOpen() const override;
  // Brings the open panel to the front (a second click on its button while the command waits).
  void raise();

 private:
  FloatingPanel* panel_;
  Commands commands_;
  LevelSlider* slider_;
};

}  // namespace kelvora::ui
