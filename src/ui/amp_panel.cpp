/*
 * Builds the amplitude panel's labels, two level sliders, Equalize and Lock check boxes and Apply
 * button on a floating panel's body. fields_ holds the panel's values: control signals pass into
 * the dsp functions, and showState copies fields_ back onto the controls. Apply reads fields_ when
 * it is clicked and runs the amplitude command through commands_.run, which redraws the scope
 * afterwards.
 */
#include "ui/amp_panel.h"

#include <QCheckBox>
#include <QPushButton>

#include "ui/layout.h"

namespace kelvora::ui {

namespace {

const Placement kLabels[] = {
    {"AmpLeftLabel", {120, 100, 700, 300}},
    {"AmpRightLabel", {120, 520, 700, 300}},
    {"AmpChangeLabel", {120, 920, 5400, 300}},
};
const char* const kLabelTexts[] = {"Left ", "Right", "Amplitude change (50% is zero gain)"};
const TwipsRect kSliders[] = {{900, 80, 4200, 330}, {900, 500, 4200, 330}};
const Placement kEqualize = {"Equalize", {120, 1280, 5600, 300}};
const Placement kLock = {"AmpLock", {120, 1660, 2000, 300}};
const Placement kApply = {"AmpApply", {120, 2060, 1215, 375}};

}  // namespace

AmpPanel::AmpPanel(FloatingPanel* panel, Commands commands)
    : QObject(panel), commands_(std::move(commands)) {
  QWidget* body = panel->body();
  for (int k = 0; k < 3; ++k) addLabel(body, kLabels[k].name, kLabelTexts[k], kLabels[k].rect);
  for (int k = 0; k < 2; ++k) {
    // Each slider gets its index k, and both start at 50, which the change label calls zero gain.
    levels_[k] = new LevelSliderControl(arrayName("LevelSlider", k), k, 50, body);
    place(levels_[k], kSliders[k]);
    // showState then redraws both sliders from fields_, so whatever levelChange did to the other
    // level shows as well.
    connect(levels_[k], &LevelSlider::changed, this, [this](int index) {
      dsp::levelChange(fields_, index, levels_[index]->myvalue().toStdString());
      showState();
    });
  }
  equalize_ =
      addCheckBox(body, kEqualize.name,
                  "Equalize Channels. Automatically adjust to nominal levels.", kEqualize.rect);
  lock_ = addCheckBox(body, kLock.name, "Lock L/R", kLock.rect);
  auto* apply = addButton(body, kApply.name, "Apply", kApply.rect);

  // Equalize is only stored here; it takes effect when Apply builds the settings.
  connect(equalize_, &QCheckBox::toggled, this, [this](bool on) { fields_.equalize = on; });
  connect(lock_, &QCheckBox::clicked, this, [this](bool on) {
    dsp::lockToggle(fields_, on);
    showState();
  });
  connect(apply, &QPushButton::clicked, this, [this] {
    commands_.run([this] {
      dsp::applyAmplitude(commands_.state, commands_.services, dsp::settingsOf(fields_));
    });
  });
  showState();
}

void AmpPanel::showState() {
  // The blockers keep the set calls below from firing changed, toggled or clicked back into
  // fields_.
  const QSignalBlocker b0(levels_[0]), b1(levels_[1]), b2(equalize_), b3(lock_);
  for (int k = 0; k < 2; ++k) levels_[k]->setMyvalue(QString::fromStdString(fields_.levels[k]));
  equalize_->setChecked(fields_.equalize);
  lock_->setChecked(fields_.levelsLocked);
}

}  // namespace kelvora::ui
