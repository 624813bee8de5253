/*
 * Builds the Effects frame from a table of button rows. Each row becomes a picture button at its
 * own x along one line. A row that names a panel forwards its release as panelRequested with that
 * name. The Undo button is looked up afterwards and wired to undoRequested. The two labels at the
 * right end are kept so that showTexts and showUndoTooltip can rewrite them later.
 */
#include "ui/effects_bar.h"

#include <QLabel>

#include "ui/layout.h"
#include "ui/widgets.h"

namespace kelvora::ui {

namespace {

struct ButtonRow {
  const char* name;
  const char* icon;
  const char* tip;
  int x;
  const char* panel;  // the panel it opens, if any
};

// All buttons share this top, width and height in twips; only the x in each row differs.
constexpr int kButtonTop = 160, kButtonWidth = 1080, kButtonHeight = 500;
const ButtonRow kButtons[] = {
    {"AmplitudeButt", "amplitude", "Adjust the waveform amplitude", 360, "AmpWin"},
    {"Conversion", "conversion", "Conversion", 1560, "ConversionFrame"},
    {"EchoButt", "echo", "Create echo effects", 2880, "EchoWin"},
    {"FX", "fx", "Special Effects", 4080, "FXform"},
    {"MusicNote", "musicnote", "Note Frequencies", 5280, "Music"},
    {"Undo", "undo", "Undo Last Action", 6480, nullptr},
    {"PlayList", "playlist", "Playlist Control", 7680, "Playlistframe"},
    {"Extract", "extract", "Measure frequency", 8880, nullptr},
    {"Modulation", "modulation", "Encrypt or Decrypt Waveform", 10080, "Frame6"},
    {"Mix", "mix", "16 Track Mixer", 11280, nullptr},
    {"Prop", "prop", "16 Track Mixer", 12480, nullptr},
};

}  // namespace

EffectsBar::EffectsBar(QWidget* parent) : QGroupBox("Effects", parent) {
  setObjectName("Frame5");
  place(this, {120, 9960, kFrameWidthTwips, 735});
  for (const ButtonRow& b : kButtons) {
    auto* button = addPictureButton(this, b.name, b.icon, b.tip,
                                    {b.x, kButtonTop, kButtonWidth, kButtonHeight});
    // Undo, Extract, Mix and Prop name no panel, so releasing them emits nothing here; Undo gets
    // its own connection below.
    if (b.panel != nullptr) {
      const QString panel = b.panel;
      connect(button, &QAbstractButton::released, this,
              [this, panel] { emit panelRequested(panel); });
    }
  }
  // Found by the object name the table gives it, so this string and the Undo row's name must
  // match.
  undo_ = findChild<PictureButton*>("Undo");
  connect(undo_, &QAbstractButton::released, this, &EffectsBar::undoRequested);
  channels_ = addLabel(this, "Channels", "Stereo", {13500, 260, 700, 300});
  bitRate_ = addLabel(this, "BitRate", "16 BIT", {14220, 260, 780, 300});
}

void EffectsBar::showUndoTooltip(const std::string& tip) {
  undo_->setToolTip(QString::fromStdString(tip));
}

void EffectsBar::showTexts(const WindowTexts& texts) {
  channels_->setText(QString::fromStdString(texts.channels));
  bitRate_->setText(QString::fromStdString(texts.bitRate));
}

}  // namespace kelvora::ui
