#pragma once
// The mixer window `Mixer`: sixteen track rows (select, load, file name, length, rate, the left
// and right level knobs on their scale with their values, lock), the Mix button `Blend` and the
// window's own wait panel. The tracks belong to the caller and outlive the window's visits; each
// opening starts the controls again. Every mix that replaces the document is shown in the main
// window.

#include <functional>

#include "mixer/mixer.h"
#include "ui/commands.h"
#include "ui/widgets.h"

class QFrame;

namespace kelvora::ui {

class MixerWindow : public ToolWindow {
  Q_OBJECT
 public:
  static constexpr TwipsRect kSize{0, 0, 10440, 7260};

  MixerWindow(Commands commands, mixer::Tracks& tracks, QWidget* parent);
  // The Effects bar's Mix button: shows the window and waits until a mix replaces the document
  // (then shows it) or the window is closed. A click while it is open brings it to the front.
  void visit();
  // Shows the window with its controls at their start values and the tracks as loaded.
  void open();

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
  class Waitable final : public mixer::WaitableWindow {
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

  Commands commands_;
  mixer::Tracks& tracks_;
  mixer::Controls controls_;
  QFrame* waitPanel_ = nullptr;
  Row rows_[mixer::kTrackCount] = {};
  Waitable waitable_{*this};
  bool waiting_ = false;  // visit() waits on the opening: it shows that mix itself
};

}  // namespace kelvora::ui
