/*
 * Builds the stretch panel's labels, slider and Apply button on a FloatingPanel's body and
 * forwards them to the dsp stretch functions. run starts the stretch command through Commands, and
 * that command shows the panel. Apply passes the slider's value as text and then hides the panel.
 * X, Cancel and Escape report a cancel.
 */
#include "ui/stretch_box.h"

#include <QPushButton>

namespace kelvora::ui {

namespace {

// Placements are in twips within the panel's body.
const Placement kSlower = {"StretchSlower", {120, 200, 900, 300}};
const Placement kSlider = {"StretchSlider", {1020, 160, 1800, 330}};
const Placement kFaster = {"StretchFaster", {2880, 200, 900, 300}};
const Placement kApply = {"Applystretch", {120, 1300, 1215, 375}};

}  // namespace

StretchBox::StretchBox(FloatingPanel* panel, Commands commands)
    : QObject(panel), panel_(panel), commands_(std::move(commands)) {
  QWidget* body = panel->body();
  addLabel(body, kSlower.name, "Slower", kSlower.rect);
  addLabel(body, kFaster.name, "Faster", kFaster.rect);
  slider_ = new PanSliderControl(kSlider.name, 0, body);
  place(slider_, kSlider.rect);
  auto* apply = addButton(body, kApply.name, "Apply", kApply.rect);
  connect(apply, &QPushButton::clicked, this, [this] {
    dsp::pressStretchApply(*this, slider_->myvalue().toStdString());
    // Hiding the panel after the press makes isOpen false, which lets the waiting command go on.
    panel_->hide();
  });
  // "Cancel", "X" and Escape.
  connect(panel, &FloatingPanel::closedByButton, this, [this] { dsp::pressStretchCancel(*this); });
}

void StretchBox::run() {
  // A second run while the panel is open does not start the command again.
  if (isOpen()) {
    raise();
    return;
  }
  commands_.run([this] { dsp::stretchCommand(commands_.state, commands_.services, *this); });
}

void StretchBox::show() {
  panel_->show();
  raise();
}

bool StretchBox::isOpen() const {
  return panel_->isVisible();
}

void StretchBox::raise() {
  panel_->raise();
  panel_->setFocus();
}

}  // namespace kelvora::ui
