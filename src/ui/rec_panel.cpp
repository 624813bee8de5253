#include "ui/rec_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "audio/recorder.h"
#include "ui/layout.h"

namespace kelvora::ui {

namespace {

QComboBox* rateBox(QWidget* parent, const TwipsRect& r) {
  auto* box = new QComboBox(parent);
  box->setObjectName("RecSamplRate");
  box->setEditable(true);
  place(box, r);
  return box;
}

}  // namespace

RecPanel::RecPanel(FloatingPanel* panel, Commands commands, audio::Recorder& recorder,
                   const std::function<void()>& afterCommand)
    : QObject(panel), panel_(panel), commands_(std::move(commands)), recorder_(recorder) {
  QWidget* body = panel->body();
  addLabel(body, "RecSamplRateLabel", "Sample Rate", {120, 120, 1500, 300});
  rate_ = rateBox(body, {1700, 80, 1500, 330});
  for (const std::string& r : audio::RecorderPanel::kRates)
    rate_->addItem(QString::fromStdString(r));
  stereo_ = addCheckBox(body, "RecMono", "Record in Stereo", {120, 600, 2500, 300});
  overdub_ = addCheckBox(body, "Checkdub", "Overdub", {120, 1000, 2500, 300});
  rip_ = addCheckBox(body, "CheckRip", "Rip CD Audio", {120, 1400, 2500, 300});
  start_ = addButton(body, "StartRec", "Start Recording", {3400, 500, 2000, 375});
  stop_ = addButton(body, "StopRec", "Stop Recording", {3400, 1000, 2000, 375});
  recording_ = addLabel(body, "RIP", audio::kNowRecording, {120, 1900, 5600, 300});
  recording_->setStyleSheet("color: red;");

  audio::RecorderPanel& p = recorder_.panel();
  connect(rate_, &QComboBox::currentTextChanged, this,
          [&p](const QString& text) { p.sampleRate = text.toStdString(); });
  connect(stereo_, &QCheckBox::toggled, this, [&p](bool on) { p.stereo = on; });
  connect(overdub_, &QCheckBox::clicked, this, [this, &p](bool on) {
    p.setOverdub(on);
    showState();
  });
  connect(rip_, &QCheckBox::clicked, this, [this, &p](bool on) {
    p.setRip(on);
    showState();
  });
  auto run = [this, afterCommand](auto command) {
    return [this, afterCommand, command] {
      command();
      afterCommand();
      showState();
    };
  };
  connect(start_, &QPushButton::clicked, this,
          run([this] { recorder_.start(commands_.state, commands_.services); }));
  connect(stop_, &QPushButton::clicked, this,
          run([this] { recorder_.stop(commands_.state, commands_.services); }));
  connect(panel, &FloatingPanel::closedByButton, this, [&p] { p.visible = false; });
  showState();
}

void RecPanel::showState() {
  const audio::RecorderPanel& p = recorder_.panel();
  const QSignalBlocker b1(rate_), b2(stereo_), b3(overdub_), b4(rip_);
  rate_->setCurrentText(QString::fromStdString(p.sampleRate));
  stereo_->setChecked(p.stereo);
  overdub_->setChecked(p.overdub);
  rip_->setChecked(p.rip);
  start_->setEnabled(p.startEnabled);
  stop_->setEnabled(p.stopEnabled);
  recording_->setVisible(p.ripLabelVisible);
}

}  // namespace kelvora::ui
