/*
 * Builds and drives the effects window: seven rows, each with a clickable label and an Enable box,
 * and for each effect a frame of vertical sliders and text boxes. Only the frame whose index
 * equals state_.effects.panel is visible. Control handlers write into AppState::effects, mostly
 * through audio helpers, and then call showState, which copies the state back into every control
 * with showing_ set so that their toggled signals write nothing. open starts FXTimer, and closing
 * or Cancel stops it through syncTimer, which follows fxTimerOn.
 */
#include "ui/fx_form.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>
#include <cmath>
#include <cstdlib>

#include "audio/effects.h"
#include "audio/player.h"

namespace kelvora::ui {

namespace {

// Name prefixes of each panel's boxes and sliders ("EQText_0", "CompSlider_3").
constexpr const char* kPrefix[kEffectCount] = {"EQ", "Chorus", "Dist", "Garg", "Wave", "Comp", "F"};
// Which wave shape pair each effect has, or -1.
constexpr int kShapePair[kEffectCount] = {-1, kChorusShape, -1,           kGargleShape,
                                          -1, -1,           kFlangerShape};

// Every effect's frame gets this same rectangle, so the frames overlap and visibility alone picks
// the one seen.
constexpr TwipsRect kPanelRect{2760, 420, 7320, 3480};
// Effect e's label and Enable box sit at kRowTop + e * kRowStep; for example, e = 6 gives 480 +
// 2520 = 3000 twips.
constexpr int kRowTop = 480, kRowStep = 420;
// Control k of a panel starts at kColumnLeft + k * kColumnStep, for example 240 + 2 * 1140 = 2520
// twips; its slider is 300 twips further right.
constexpr int kColumnLeft = 240, kColumnStep = 1140;
// The value box sits 60 twips under the track's end: 720 + 1500 + 60 = 2280.
constexpr int kTrackTop = 720, kTrackTwips = 1500;
constexpr TwipsRect kOk{6600, 4020, 1560, 400};
constexpr TwipsRect kCancel{8400, 4020, 1560, 400};

// A knob's position in pixels of the track from its top in twips.
int knobAt(int topTwips) {
  // Uses the fixed design scale, not the canvas's current one, and the result is used directly as
  // a slider value in 0..100.
  return static_cast<int>(std::lround(topTwips / kDesignTwipsPerPixel));
}

}  // namespace

FxForm::FxForm(AppState& state, platform::Services& services, audio::Player* player,
               std::function<void()> applied, QWidget* parent)
    : ToolWindow(
          kSize,
          Qt::Tool | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint,
          parent),
      state_(state),
      services_(services),
      player_(player),
      applied_(std::move(applied)),
      fxTimer_(new QTimer(this)) {
  setObjectName("FXform");
  setWindowTitle("DX Special Effects");
  fxTimer_->setObjectName("FXTimer");
  fxTimer_->setInterval(kFxTimerMs);
  connect(fxTimer_, &QTimer::timeout, this, [this] {
    // With no player, both buffers are null and effectsTick still runs; the second buffer is
    // passed only for a large file.
    platform::SoundBuffer* buffer = player_ ? player_->playBuffer() : nullptr;
    platform::SoundBuffer* second =
        player_ && state_.doc.largeFile ? player_->playBuffer2() : nullptr;
    audio::effectsTick(state_, buffer, services_, second);
    // applied_ may be empty, so it is called only when set.
    if (applied_) applied_();
  });
  // showState dereferences every frame, Enable box, shape box and preset box, so build must come
  // first.
  build();
  showState();
}

void FxForm::build() {
  TwipsCanvas* canvas = this->canvas();
  addLabel(canvas, "FXTitle", "Special Effects", {120, 60, 3000, 300});
  const auto& panels = effectPanels();
  for (int e = 0; e < kEffectCount; ++e) {
    auto* label = new ClickLabel(panels[e].label, canvas);
    label->setObjectName(arrayName("FXLabel", e));
    label->setCursor(Qt::PointingHandCursor);
    place(label, {120, kRowTop + e * kRowStep, 1500, 300});
    connect(label, &ClickLabel::clicked, this, [this, e] { selectPanel(e); });

    auto* enable = addCheckBox(canvas, panels[e].enableName, "Enable",
                               {1680, kRowTop + e * kRowStep, 1050, 300});
    connect(enable, &QCheckBox::toggled, this, [this, e](bool on) {
      // This handler writes the flag only and does not call showState; the guard drops the toggles
      // that showState's own setChecked calls emit.
      if (!showing_) state_.effects.enabled[e] = on;
    });
    enable_[e] = enable;
    buildPanel(e);
  }

  auto* ok = addButton(canvas, "FXOk", "OK", kOk);
  connect(ok, &QPushButton::clicked, this, [this] {
    // OK leaves the timer alone, so FXTimer keeps running if open started it.
    audio::effectsOk(state_.effects);
    showState();
  });
  setWindowKeys(this, ok);
  auto* cancel = addButton(canvas, "FXCancel", "Cancel", kCancel);
  connect(cancel, &QPushButton::clicked, this, [this] {
    // syncTimer follows whatever fxTimerOn holds after the cancel, then the window only hides,
    // with no closeEvent.
    audio::effectsCancel(state_.effects);
    syncTimer();
    showState();
    hide();
  });
}

void FxForm::buildPanel(int e) {
  const EffectPanel& p = effectPanels()[e];
  auto* panel =
      addFrame(canvas(), arrayName("FXPanel", e).toUtf8().constData(), p.label, kPanelRect);
  panels_[e] = panel;
  for (int k = 0; k < static_cast<int>(p.controls.size()); ++k) {
    const int x = kColumnLeft + k * kColumnStep;
    auto* label = addLabel(panel, nullptr, p.controls[k].label, {x, 300, 1100, 420});
    label->setWordWrap(true);

    auto* slider = new QSlider(Qt::Vertical, panel);
    slider->setObjectName(arrayName((std::string(kPrefix[e]) + "Slider").c_str(), k));
    slider->setRange(0, 100);
    slider->setInvertedAppearance(true);  // y grows downwards from the top of the track
    place(slider, {x + 300, kTrackTop, 420, kTrackTwips});
    // The knob starts where it would write the start value.
    const EffectControl& c = p.controls[k];
    // Inverts the text mapping. For example, a start of "50" with offset 0 and scale 0.5 gives y =
    // 100, and an inverted panel sets 100 - 100 = 0. atof yields 0 for text that is not a number.
    const double y = (std::atof(c.start) - c.offset) / c.scale;
    slider->setValue(static_cast<int>(std::lround(p.inverted ? 100 - y : y)));
    sliders_[e].push_back(slider);

    auto* text = new QLineEdit(panel);
    text->setObjectName(arrayName((std::string(kPrefix[e]) + "Text").c_str(), k));
    text->setToolTip("Enter a db value");
    place(text, {x, kTrackTop + kTrackTwips + 60, 900, 300});
    texts_[e].push_back(text);
    // Only the Chorus panel's fourth control gets a "%" sign beside its box.
    if (e == 1 && k == 3)
      addLabel(panel, nullptr, "%", {x + 930, kTrackTop + kTrackTwips + 60, 200, 300});

    // textEdited fires only when the user types, not on setText, so showState's writes do not come
    // back here; other controls are not refreshed while typing.
    connect(text, &QLineEdit::textEdited, this, [this, e, k](const QString& typed) {
      state_.effects.texts[e][k] = typed.toStdString();
    });
    // sliderMoved fires only on a drag by the user, never on setValue, so knobs set by the presets
    // below do not rewrite texts.
    connect(slider, &QSlider::sliderMoved, this, [this, e, k](int y) {
      state_.effects.texts[e][k] = audio::sliderText(e, k, y);
      showState();
    });
    connect(slider, &QSlider::sliderReleased, this, [this, e, k] {
      audio::sliderReleased(state_.effects, e, k);
      showState();
    });
  }

  // Per kShapePair, only Chorus, Gargle and Flanger have a wave shape pair.
  if (kShapePair[e] >= 0) {
    const int pair = kShapePair[e];
    auto* sine = addCheckBox(panel, p.sineName, "Sine", {kColumnLeft, 2820, 1200, 300});
    auto* triangle =
        addCheckBox(panel, p.triangleName, "Triangle", {kColumnLeft + 1320, 2820, 1200, 300});
    // Sine checked means sine; checking Triangle passes false. Unchecking either makes showState
    // check the other, since it sets Triangle to the opposite of Sine.
    connect(sine, &QCheckBox::toggled, this, [this, pair](bool on) {
      if (showing_) return;
      audio::setWaveShape(state_.effects, pair, on);
      showState();
    });
    connect(triangle, &QCheckBox::toggled, this, [this, pair](bool on) {
      if (showing_) return;
      audio::setWaveShape(state_.effects, pair, !on);
      showState();
    });
    // Indexed by pair, not by effect; showState reads all three pairs, so each must be filled
    // here.
    sineBoxes_[pair] = sine;
    triangleBoxes_[pair] = triangle;
  }

  // The preset boxes exist only on the EQ panel, effect 0.
  if (e == 0) {
    addLabel(panel, nullptr, "Preset Filters", {3840, 480, 2400, 300});
    bassBoost_ = addCheckBox(panel, "BassBoost", "Bass boost", {3840, 840, 2400, 300});
    noiseReduction_ =
        addCheckBox(panel, "NoiseReduction", "Noise Reduction", {3840, 1200, 2400, 300});
    connect(bassBoost_, &QCheckBox::toggled, this, [this](bool on) {
      if (showing_) return;
      audio::setBassBoost(state_.effects, on);
      if (on) {
        // Knob positions are given in twips from the track top. setValue emits no sliderMoved, so
        // the texts shown are whatever setBassBoost left in the state.
        sliders_[0][0]->setValue(knobAt(80));
        sliders_[0][1]->setValue(knobAt(1440));
      }
      showState();
    });
    connect(noiseReduction_, &QCheckBox::toggled, this, [this](bool on) {
      if (showing_) return;
      audio::setNoiseReduction(state_.effects, on);
      if (on) {
        sliders_[0][0]->setValue(knobAt(400));
        sliders_[0][1]->setValue(knobAt(80));
        sliders_[0][2]->setValue(knobAt(600));
      }
      showState();
    });
  }
}

void FxForm::selectPanel(int effect) {
  state_.effects.panel = effect;
  showState();
}

void FxForm::open() {
  // Clears the command and turns the flag on before syncTimer, which reads that flag.
  state_.effects.effectCommand.clear();
  state_.effects.fxTimerOn = true;
  syncTimer();
  show();
  raise();
  activateWindow();
  setFocus();
}

void FxForm::syncTimer() {
  // Starts only when not already active, because QTimer::start on a running timer restarts its
  // interval.
  if (state_.effects.fxTimerOn && !fxTimer_->isActive())
    fxTimer_->start();
  else if (!state_.effects.fxTimerOn)
    fxTimer_->stop();
}

void FxForm::showState() {
  showing_ = true;
  const EffectsState& s = state_.effects;
  for (int e = 0; e < kEffectCount; ++e) {
    panels_[e]->setVisible(e == s.panel);
    enable_[e]->setChecked(s.enabled[e]);
    for (std::size_t k = 0; k < texts_[e].size(); ++k) {
      const auto text = QString::fromStdString(s.texts[e][k]);
      // Writing only changed texts keeps the cursor and undo history of a box being typed in,
      // since setText resets both.
      if (texts_[e][k]->text() != text) texts_[e][k]->setText(text);
    }
  }
  for (int pair = 0; pair < 3; ++pair) {
    sineBoxes_[pair]->setChecked(s.sine[pair]);
    triangleBoxes_[pair]->setChecked(!s.sine[pair]);
  }
  bassBoost_->setChecked(s.bassBoost);
  noiseReduction_->setChecked(s.noiseReduction);
  showing_ = false;
}

void FxForm::closeEvent(QCloseEvent* event) {
  // Turns the flag off before syncTimer so the timer stops when the close box is used.
  state_.effects.fxTimerOn = false;
  syncTimer();
  QWidget::closeEvent(event);
}

}  // namespace kelvora::ui
