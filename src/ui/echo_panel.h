#pragma once
// The echo panel `EchoWin`: the amplitude and distance knobs with their value boxes, the two
// echo options and Apply, bound to the echo command.

#include <QObject>

#include "dsp/echo.h"
#include "ui/commands.h"
#include "ui/widgets.h"

class QCheckBox;
class QLineEdit;

namespace kelvora::ui {

class EchoPanel : public QObject {
  Q_OBJECT
 public:
  EchoPanel(FloatingPanel* panel, Commands commands);
  // Shows the two options as the state holds them.
  void showState();

 private:
  struct Knob {
    dsp::EchoKnob which;
    KnobSlider* slider = nullptr;
    QLineEdit* box = nullptr;
  };
  void buildKnob(Knob& knob, QWidget* body, int index);

  Commands commands_;
  Knob amp_{dsp::EchoKnob::Amplitude};
  Knob dist_{dsp::EchoKnob::Distance};
  QCheckBox* cross_;
  QCheckBox* back_;
};

}  // namespace kelvora::ui
