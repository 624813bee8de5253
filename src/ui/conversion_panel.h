#pragma once
// The conversion panel `ConversionFrame`: six exclusive options, the new rate, the present rate
// and Apply, bound to the conversion command.

#include <QObject>

#include "ui/commands.h"
#include "ui/widgets.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace kelvora::ui {

class ConversionPanel : public QObject {
  Q_OBJECT
 public:
  ConversionPanel(FloatingPanel* panel, Commands commands);
  // The panel opens: the present rate is the document's.
  void open();
  // Shows the ticked option, the rate text and the labels as the state holds them.
  void showState();

 private:
  Commands commands_;
  QCheckBox* options_[6];  // in the order of kelvora::Conversion
  QComboBox* rate_;
  QLabel* presentRate_;
  QLabel* bitLabel_;
};

}  // namespace kelvora::ui
