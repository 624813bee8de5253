/*
 * Binds the conversion panel's six option boxes, its new-rate box and Apply to state.conversion
 * through the dsp conversion functions. Each click goes to dsp::clickOption, and showState then
 * redraws every box from the state. Which option is ticked is therefore decided by the state, not
 * by the boxes. showState blocks signals while it sets widgets, so redrawing never re-enters the
 * handlers.
 */
#include "ui/conversion_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "dsp/conversion.h"
#include "ui/layout.h"

namespace kelvora::ui {

namespace {

struct OptionRow {
  Conversion option;
  const char* name;
  const char* text;  // empty: the box's text is a label the state names
  TwipsRect rect;
};

// In the order of kelvora::Conversion.
const OptionRow kOptions[] = {
    {Conversion::Swap, "SwapCheck", "Swap Channels", {0, 800, 3300, 300}},
    {Conversion::Rate, "ConvCheck", "Convert Sample Rate Select New Rate", {0, 0, 3900, 300}},
    {Conversion::Channels, "MonoCheck", "", {0, 400, 3200, 300}},
    {Conversion::Reverse, "ReverseCheck", "Reverse", {0, 1200, 3300, 300}},
    {Conversion::Invert, "InvertCheck", "Invert", {0, 1600, 3300, 300}},
    {Conversion::Bits, "ConvBitsCheck", "", {0, 2000, 300, 300}},
};

const Placement kRateBox = {"ConvertRate", {4020, 0, 1300, 330}};
const Placement kPresentCaption = {"PresentRateCaption", {3300, 400, 1300, 255}};
const Placement kPresentRate = {"PresentRate", {4620, 400, 1080, 255}};
const Placement kBitLabel = {"ConvBitLabel", {300, 2020, 3000, 270}};
const Placement kApply = {"ConvApply", {3420, 1960, 1215, 375}};

constexpr const char* kRates[] = {"8000",  "11025", "12000", "16000", "22025",
                                  "24000", "32000", "44100", "48000"};

}  // namespace

// options_ is indexed by the Conversion value, so kOptions must cover all six values. showState
// dereferences every entry.
ConversionPanel::ConversionPanel(FloatingPanel* panel, Commands commands)
    : QObject(panel), commands_(std::move(commands)) {
  QWidget* body = panel->body();
  for (const OptionRow& row : kOptions) {
    auto* box = addCheckBox(body, row.name, row.text, row.rect);
    options_[static_cast<int>(row.option)] = box;
    const Conversion option = row.option;
    // clicked fires only on user clicks, not on showState's setChecked, so redrawing never calls
    // clickOption.
    connect(box, &QCheckBox::clicked, this, [this, option](bool ticked) {
      dsp::clickOption(commands_.state.conversion, option, ticked);
      showState();
    });
  }
  rate_ = new QComboBox(body);
  rate_->setObjectName(kRateBox.name);
  rate_->setEditable(true);
  rate_->setToolTip("New Rate");
  for (const char* r : kRates) rate_->addItem(r);
  place(rate_, kRateBox.rect);
  // Typed and picked rates alike go straight into convertRate.
  connect(rate_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    commands_.state.conversion.convertRate = text.toStdString();
  });
  addLabel(body, kPresentCaption.name, "Present Rate:", kPresentCaption.rect);
  presentRate_ = addLabel(body, kPresentRate.name, "44100", kPresentRate.rect);
  bitLabel_ = addLabel(body, kBitLabel.name, "", kBitLabel.rect);
  auto* apply = addButton(body, kApply.name, "Apply", kApply.rect);
  // Apply runs through commands_.run, then showState shows whatever present rate and labels the
  // conversion left.
  connect(apply, &QPushButton::clicked, this, [this] {
    commands_.run([this] { dsp::applyConversion(commands_.state, commands_.services); });
    showState();
  });
  showState();
}

void ConversionPanel::open() {
  dsp::openConversionPanel(commands_.state);
  showState();
}

void ConversionPanel::showState() {
  const AppState& state = commands_.state;
  // Exactly one box, the one whose index equals conversion.ticked, ends up checked.
  for (int i = 0; i < 6; ++i) {
    const QSignalBlocker block(options_[i]);
    options_[i]->setChecked(state.conversion.ticked == static_cast<Conversion>(i));
  }
  options_[static_cast<int>(Conversion::Channels)]->setText(
      QString::fromStdString(state.texts.convChannel));
  bitLabel_->setText(QString::fromStdString(state.texts.convBits));
  presentRate_->setText(QString::fromStdString(state.conversion.presentRate));
  const QString rate = QString::fromStdString(state.conversion.convertRate);
  // The box is only set when its text differs, so text being typed is not reset. The blocker keeps
  // this from writing convertRate back.
  if (rate_->currentText() != rate) {
    const QSignalBlocker block(rate_);
    rate_->setCurrentText(rate);
  }
}

}  // namespace kelvora::ui
