#pragma once
// The mixer window `Mixer`: sixteen track rows (select, load, file name, length, rate, the left
// and right level knobs on their scale with their values, lock), the Mix button `Blend` and the
// window's own wait panel. The tracks belong to the caller and outlive the window's visits; each
// opening starts the controls again.

#include <QWidget>
#include <functional>

#include "core/app_state.h"
#include "mixer/mixer.h"
#include "platform/services.h"
#include "ui/layout.h"

class QCheckBox;
class QFrame;
class QLabel;

namespace kelvora::ui {

class MixerWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr TwipsRect kSize{0, 0, 10440, 7260};

  MixerWindow(AppState& state, platform::Services& services, mixer::Tracks& tracks,
              QWidget* parent);
  // Shows the window with its controls at their start values and the tracks as loaded.
  void open();
  // What the main window's wait needs of it.
  mixer::MixerWindow& waitable() { return waitable_; }
  void setPixelsPerTwip(double factor);

 signals:
  // A mix replaced the document.
  void mixed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Row {
    QCheckBox* select;
    QLabel* fileName;
    QLabel* length;
    QLabel* rate;
    QFrame* scale;
    QFrame* knob[2];
    QLabel* value[2];
    QCheckBox* lock;
    bool dragging[2] = {false, false};
  };
  class Waitable final : public mixer::MixerWindow {
   public:
    explicit Waitable(ui::MixerWindow& w) : window_(w) {}
    void show() override { window_.open(); }
    bool isOpen() const override { return window_.isVisible(); }

   private:
    ui::MixerWindow& window_;
  };

  void buildRow(int k);
  void showRow(int k);
  void load(int k);
  void blend();

  AppState& state_;
  platform::Services& services_;
  mixer::Tracks& tracks_;
  mixer::Controls controls_;
  TwipsCanvas* canvas_;
  QFrame* waitPanel_ = nullptr;
  Row rows_[mixer::kTrackCount] = {};
  Waitable waitable_{*this};
};

}  // namespace kelvora::ui
