#include "ui/echo_panel.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include "core/numeric.h"
#include "ui/layout.h"

namespace kelvora::ui {

namespace {

// A knob's slider counts twips up from the bottom of the dragging range, so its position p
// stands for the knob top kKnobLowest - p.
constexpr int kKnobTravel = dsp::kKnobLowest - dsp::kKnobHighest;

struct KnobRow {
  const char* caption;
  TwipsRect captionRect;
  const char* track;
  const char* knob;
  TwipsRect trackRect;
  const char* box;
  const char* tip;
  TwipsRect boxRect;
  const char* unit;
  TwipsRect unitRect;
  int twipsPerUnit;  // a step of the knob by the keyboard moves the value by one
};

const KnobRow kKnobs[] = {
    {"Echo Amplitude",
     {0, 0, 1560, 255},
     "EchoAmpControl",
     "EchoAmpSlider",
     {300, 300, 450, 1850},
     "EchoAmpVal",
     "Enter a value",
     {840, 1080, 660, 300},
     "%",
     {1530, 1080, 270, 270},
     15},
    {"Echo Distance",
     {1860, 0, 1560, 255},
     "EchoDistControl",
     "EchoDistSlider",
     {2160, 300, 450, 1850},
     "EchoDistValue",
     "Enter a distance",
     {2700, 1080, 660, 300},
     "FT",
     {3390, 1080, 330, 270},
     3},
};

constexpr const char* kTip = "Echo from one channel to the other";
// The two boxes in a smaller text, so their captions fit beside the knobs at every size.
const Placement kCross = {"EchoCross", {3720, 300, 2160, 300}};
const Placement kBack = {"Echoback", {3720, 720, 2160, 300}};
constexpr int kBoxFontTwips = 150;
const Placement kApply = {"ApplyEcho", {3360, 2100, 1215, 375}};

}  // namespace

EchoPanel::EchoPanel(FloatingPanel* panel, Commands commands)
    : QObject(panel), commands_(std::move(commands)) {
  QWidget* body = panel->body();
  buildKnob(amp_, body, 0);
  buildKnob(dist_, body, 1);
  cross_ = addCheckBox(body, kCross.name, "Echo across channels", kCross.rect);
  back_ = addCheckBox(body, kBack.name, "Backwards Echo", kBack.rect);
  for (QCheckBox* box : {cross_, back_}) {
    box->setToolTip(kTip);
    setFontTwips(box, kBoxFontTwips);
  }
  EchoSettings& echo = commands_.state.echo;
  connect(cross_, &QCheckBox::toggled, this, [&echo](bool on) { echo.echoCross = on; });
  connect(back_, &QCheckBox::toggled, this, [&echo](bool on) { echo.echoBack = on; });
  auto* apply = addButton(body, kApply.name, "Apply", kApply.rect);
  connect(apply, &QPushButton::clicked, this, [this] {
    commands_.run([this] { dsp::applyEcho(commands_.state, commands_.services); });
  });
  showState();
}

void EchoPanel::buildKnob(Knob& knob, QWidget* body, int index) {
  const KnobRow& row = kKnobs[index];
  addLabel(body, nullptr, row.caption, row.captionRect);
  auto* track = new QFrame(body);
  track->setObjectName(row.track);
  place(track, row.trackRect);
  // The knob starts below the dragging range, as at start: the slider's lowest place.
  knob.slider = new KnobSlider(row.knob, index, 0, track);
  knob.slider->slider()->setRange(0, kKnobTravel);
  knob.slider->slider()->setSingleStep(row.twipsPerUnit);
  knob.slider->slider()->setPageStep(10 * row.twipsPerUnit);
  place(knob.slider, {0, 0, row.trackRect.width, row.trackRect.height});
  knob.box = new QLineEdit("000", body);
  knob.box->setObjectName(row.box);
  knob.box->setToolTip(row.tip);
  place(knob.box, row.boxRect);
  addLabel(body, nullptr, row.unit, row.unitRect);

  EchoSettings& echo = commands_.state.echo;
  const dsp::EchoKnob which = knob.which;
  QSlider* slider = knob.slider->slider();
  QLineEdit* box = knob.box;
  // Dragging shows the value of each place; the value is taken when the knob is let go. A move
  // by the keyboard is a place and a release at once.
  connect(slider, &QSlider::valueChanged, this, [=, &echo](int p) {
    const double top = dsp::kKnobLowest - p;
    box->setText(QString::fromStdString(formatNumber(dsp::knobValue(which, top))));
    if (!slider->isSliderDown()) dsp::releaseKnob(echo, which, top);
  });
  connect(slider, &QSlider::sliderReleased, this,
          [=, &echo] { dsp::releaseKnob(echo, which, dsp::kKnobLowest - slider->value()); });
  connect(box, &QLineEdit::returnPressed, this, [=, &echo] {
    const int top = dsp::enterEchoValue(echo, which, box->text().toStdString());
    const QSignalBlocker block(slider);
    slider->setValue(dsp::kKnobLowest - top);
    // The box shows what was stored: a typed value beyond the knob's range is limited to it.
    box->setText(QString::number(which == dsp::EchoKnob::Amplitude ? echo.echoAmp : echo.echoDist));
  });
}

void EchoPanel::showState() {
  const EchoSettings& echo = commands_.state.echo;
  const QSignalBlocker b1(cross_), b2(back_);
  cross_->setChecked(echo.echoCross);
  back_->setChecked(echo.echoBack);
}

}  // namespace kelvora::ui
