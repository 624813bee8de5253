#pragma once
// The amplitude panel `AmpWin`: the two level sliders with Lock L/R, Equalize and Apply, bound
// to the amplitude command. The slider rules live with the command; this shows and forwards.

#include <QObject>

#include "dsp/amplitude.h"
#include "ui/commands.h"
#include "ui/widgets.h"

class QCheckBox;

namespace kelvora::ui {

class AmpPanel : public QObject {
  Q_OBJECT
 public:
  AmpPanel(FloatingPanel* panel, Commands commands);
  // Shows the panel's fields on its controls.
  void showState();

 private:
  Commands commands_;
  dsp::AmpPanel fields_;
  LevelSlider* levels_[2];
  QCheckBox* equalize_;
  QCheckBox* lock_;
};

}  // namespace kelvora::ui
