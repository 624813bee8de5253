#pragma once
// The recorder panel `RecFrame`: rate, channels, the Overdub and Rip modes, Start and Stop
// Recording and the red "now recording" line, bound to the recorder.

#include <QObject>
#include <functional>

#include "ui/commands.h"
#include "ui/widgets.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace kelvora::audio {
class Recorder;
}  // namespace kelvora::audio

namespace kelvora::ui {

class RecPanel : public QObject {
  Q_OBJECT
 public:
  // `afterCommand` runs after Start and Stop Recording (the timer and the window follow them).
  RecPanel(FloatingPanel* panel, Commands commands, audio::Recorder& recorder,
           const std::function<void()>& afterCommand);
  // Shows the recorder's panel state.
  void showState();

 private:
  FloatingPanel* panel_;
  Commands commands_;
  audio::Recorder& recorder_;
  QComboBox* rate_;
  QCheckBox* stereo_;
  QCheckBox* overdub_;
  QCheckBox* rip_;
  QPushButton* start_;
  QPushButton* stop_;
  QLabel* recording_;
};

}  // namespace kelvora::ui
