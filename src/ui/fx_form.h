#pragma once
// The effects window `FXform` ("DX Special Effects"): the seven effect labels with their Enable
// boxes, one parameter panel at a time with its knob sliders and value boxes, the wave shape
// pairs, the Notch Filter presets, OK and Cancel, and FXTimer, which applies the chain that OK
// asked for. A tool window laid out in twips; the texts live in `AppState::effects`.

#include <functional>

#include "core/app_state.h"
#include "platform/services.h"
#include "ui/widgets.h"

class QGroupBox;
class QLineEdit;
class QSlider;
class QTimer;

namespace kelvora::audio {
class Player;
}  // namespace kelvora::audio

namespace kelvora::ui {

class FxForm : public ToolWindow {
  Q_OBJECT
 public:
  static constexpr TwipsRect kSize{0, 0, 10200, 4560};

  // The chain goes on `player`'s buffers (none without a player); `applied` runs after each
  // application, so the window can follow the play state it changed.
  FxForm(AppState& state, platform::Services& services, audio::Player* player,
         std::function<void()> applied, QWidget* parent);

  // Open (the FX button): effect command "", show, FXTimer on, focus.
  void open();
  // Shows the state's texts and boxes.
  void showState();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build();
  void buildPanel(int effect);
  void selectPanel(int effect);
  void syncTimer();

  AppState& state_;
  platform::Services& services_;
  audio::Player* player_;
  std::function<void()> applied_;
  QTimer* fxTimer_;
  std::array<QGroupBox*, kEffectCount> panels_{};
  std::array<QCheckBox*, kEffectCount> enable_{};
  std::array<std::vector<QLineEdit*>, kEffectCount> texts_;
  std::array<std::vector<QSlider*>, kEffectCount> sliders_;
  std::array<QCheckBox*, 3> sineBoxes_{};
  std::array<QCheckBox*, 3> triangleBoxes_{};
  QCheckBox* bassBoost_ = nullptr;
  QCheckBox* noiseReduction_ = nullptr;
  bool showing_ = false;  // showState() is setting the controls: their signals change nothing
};

}  // namespace kelvora::ui
