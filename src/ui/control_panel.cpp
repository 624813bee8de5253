/*
 * Builds the control panel's two sections from constant tables of placed buttons, labels and
 * boxes, then wires their signals to the file, generator and playback commands. Widgets get object
 * names when built and are found again by name with findChild, so every build step has to run
 * before the connect steps, as the constructor orders them. Two QTimers drive play: Timer1 runs
 * the player's or recorder's tick, and the meter timer feeds the level meter with peaks from
 * whichever source is sounding. showState pushes the state's texts back into the widgets, and the
 * shown* strings keep the user's typing from being overwritten.
 */
#include "ui/control_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "audio/player.h"
#include "audio/recorder.h"
#include "core/numeric.h"
#include "fileio/commands.h"
#include "generator/create.h"
#include "platform/sound/output_tap.h"
#include "scope/render.h"
#include "shell/volume_launcher.h"
#include "ui/layout.h"
#include "ui/level_meter.h"
#include "ui/widgets.h"

namespace kelvora::ui {

namespace {

// Offered in SampRate; the box is editable, so a rate outside this list can still be typed.
const char* const kRates[] = {"8000",  "11025", "12000", "16000", "22025",
                              "24000", "32000", "44100", "48000"};

// One picture button: its object name and rectangle, the icon key and the tooltip.
struct ButtonRow {
  Placement at;
  const char* icon;
  const char* tip;
};

// Player/Recorder buttons, in the section's coordinates: file buttons on the first row,
// transport on the second.
constexpr int kRow1 = 360, kRow2 = 960, kButtonW = 780, kButtonH = 450, kPitch = 840;
// Columns step by kPitch from x 120, so for example Prev sits at 120 + 4 * 840 = 3480. The names
// are looked up later by findChild (Prev, NextBut, Recorder, Play, PlayLoop and the rest), so
// renaming one here breaks its connection.
const ButtonRow kPlayerButtons[] = {
    {{"OpenFile", {120, kRow1, kButtonW, kButtonH}}, "open", "Load WAV,AIF,MP3,or CD file"},
    {{"SaveWav", {120 + kPitch, kRow1, kButtonW, kButtonH}}, "save", "Save Waveform To Disk"},
    {{"Eraser", {120 + 2 * kPitch, kRow1, kButtonW, kButtonH}},
     "erase",
     "Erase current Waveform. Caution this will delete everything!"},
    {{"Recorder", {120 + 3 * kPitch, kRow1, kButtonW, kButtonH}}, "record", "Record Waveform"},
    {{"Play", {120, kRow2, kButtonW, kButtonH}}, "play", "Play Waveform"},
    {{"PlayLoop", {120 + kPitch, kRow2, kButtonW, kButtonH}}, "loop", "Play Waveform Continuosly"},
    {{"PauseBut", {120 + 2 * kPitch, kRow2, kButtonW, kButtonH}}, "pause", "Pause Play"},
    {{"StopPlay", {120 + 3 * kPitch, kRow2, kButtonW, kButtonH}}, "stop", "Stop Play"},
    {{"Prev", {120 + 4 * kPitch, kRow2, kButtonW, kButtonH}}, "prev", "Play Previous Track"},
    {{"NextBut", {120 + 5 * kPitch, kRow2, kButtonW, kButtonH}}, "next", "Play Next Track"},
};

// Pairs a button with the desktop volume control it opens.
struct LauncherRow {
  ButtonRow button;
  shell::VolumeControl which;
};

// The two launchers sit in the control panel's own coordinates.
const LauncherRow kLaunchers[] = {
    {{{"WinRecVol", {11520, 3240, 1200, 450}}, "recvol", "Launches Windows Record Volume Control"},
     shell::VolumeControl::Recording},
    {{{"WinPlayVol", {13080, 3240, 1200, 450}}, "playvol", "Launches Windows Volume Control"},
     shell::VolumeControl::Playback},
};

// A null name leaves the label unnamed; only named labels (NNow, Total) are looked up afterwards.
struct LabelRow {
  Placement at;
  const char* text;
};

const LabelRow kGeneratorLabels[] = {
    {{nullptr, {1500, 240, 1500, 240}}, "Left   "},
    {{nullptr, {3200, 240, 1500, 240}}, "Right"},
    {{nullptr, {120, 540, 1350, 300}}, "Function"},
    {{nullptr, {120, 960, 1350, 300}}, "Format"},
    {{nullptr, {120, 1380, 1350, 300}}, "Freq (HZ)"},
    {{nullptr, {120, 1800, 1350, 300}}, "Freq2 (HZ)"},
    {{nullptr, {120, 2220, 1350, 300}}, "Amplitude"},
    {{nullptr, {5200, 520, 2200, 240}}, "Modulation"},
    {{nullptr, {5200, 1180, 2200, 240}}, "Deviation/% Mod"},
    {{nullptr, {120, 2700, 1350, 300}}, "Sample Rate"},
    {{nullptr, {3200, 2700, 1700, 300}}, "Length (Seconds)"},
};

const LabelRow kPlayerLabels[] = {
    {{nullptr, {3600, 300, 1100, 240}}, "Timer"},
    {{"NNow", {3600, 540, 1100, 300}}, "0:00"},
    {{nullptr, {4900, 300, 1400, 240}}, "Total Time"},
    {{"Total", {4900, 540, 1400, 300}}, "0:00"},
    {{nullptr, {120, 1700, 2000, 240}}, " Play Volume   "},
    {{nullptr, {3400, 1700, 3000, 240}}, "L      Balance      R"},
};
constexpr int kTimerFontTwips = 280;  // 14 pt
// The level meters stand beside the Timer and Total Time; they look at the sound this often.
constexpr TwipsRect kMeterRect{6420, 300, 480, 600};
// 50 ms means about 20 meter readings a second.
constexpr int kMeterMs = 50;

// Editable, so generatorSettings reads whatever is typed via currentText rather than only a listed
// item.
QComboBox* comboBox(QWidget* parent, const QString& name, const TwipsRect& r) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(true);
  place(box, r);
  return box;
}

}  // namespace

// Builds first, then connects: the connect steps find their widgets by the names the build steps
// gave them.
ControlPanel::ControlPanel(Commands commands, audio::Player* player, generator::Fields& fields,
                           QWidget* parent)
    : QGroupBox("Control Panel", parent),
      commands_(std::move(commands)),
      player_(player),
      fields_(fields) {
  setObjectName("Frame4");
  place(this, {120, 5880, kFrameWidthTwips, 3975});
  buildGenerator();
  buildPlayer();
  // Each launcher captures its VolumeControl by value, so every button opens its own control.
  for (const LauncherRow& l : kLaunchers) {
    const ButtonRow& b = l.button;
    auto* button = addPictureButton(this, b.at.name, b.icon, b.tip, b.at.rect);
    connect(button, &QAbstractButton::released, this, [this, which = l.which] {
      shell::launchVolumeControl(which, commands_.services.prompts);
    });
  }
  // connectPlayer also creates both timers, so syncTimer and syncActivity depend on it having run.
  connectGenerator();
  connectFileButtons();
  connectPlayer();
}

// Each side's column starts at x = 1500 + side * 1700, giving 1500 for Left and 3200 for Right,
// under their labels.
void ControlPanel::buildGenerator() {
  auto* gen = addFrame(this, "GeneratorFrame", "Function Generator", {120, 240, 7600, 3600});
  for (const LabelRow& l : kGeneratorLabels) addLabel(gen, l.at.name, l.text, l.at.rect);
  for (int side = 0; side < 2; ++side) {
    const int x = 1500 + side * 1700;
    comboBox(gen, arrayName("FunctionBox", side), {x, 520, 1600, 330})
        ->addItems({"SINE", "SQUARE", "TRIANGLE", "NOISE", "SILENCE"});
    comboBox(gen, arrayName("FormatBox", side), {x, 940, 1600, 330})->addItems({"CONT", "SWEEP"});
    // Each side gets two frequency boxes: index k = side on the Freq row (y 1360) and k = side + 2
    // on the Freq2 row (y 1780). So indices 0 and 1 are Freq left and right, and 2 and 3 are
    // Freq2.
    for (int k : {side, side + 2}) {
      auto* freq = new QLineEdit("1000", gen);
      freq->setObjectName(arrayName("FreqDisplay", k));
      freq->setProperty("index", k);
      place(freq, {x, k < 2 ? 1360 : 1780, 1600, 330});
    }
    // The amplitude slider's name is the one connectGenerator and generatorSettings look up for
    // this side.
    auto* amp = new LevelSliderControl(arrayName("HSlider11", side), side, 50, gen);
    place(amp, {x, 2200, 1600, 330});
  }
  addCheckBox(gen, "LockVol", "Lock", {4950, 2200, 900, 330});
  // The modulation box, named so that the third FormatBox lookup in generatorSettings reads it.
  comboBox(gen, "FormatBox_2", {5200, 760, 2200, 330})->addItems({"CW", "AM", "FM", "PSK"});
  // The Deviation/% Mod slider, read as the settings' depth.
  place(new LevelSliderControl("HSlider11_3", 3, 50, gen), {5200, 1420, 2200, 330});
  sampRate_ = comboBox(gen, "SampRate", {1500, 2680, 1600, 330});
  for (const char* rate : kRates) sampRate_->addItem(rate);
  sampRate_->setCurrentText("44100");
  duration_ = new QLineEdit("10", gen);
  duration_->setObjectName("Duration");
  place(duration_, {4950, 2680, 1000, 330});
  // Connected in connectGenerator, which finds it by this name.
  addPictureButton(gen, "CreateWaveform", "create", "Create Waveform Using These Settings",
                   {6100, 2600, 1300, 500});
}

void ControlPanel::buildPlayer() {
  auto* player = addFrame(this, "PlayerFrame", "Player/Recorder", {7860, 240, 7035, 3600});
  for (const ButtonRow& b : kPlayerButtons)
    addPictureButton(player, b.at.name, b.icon, b.tip, b.at.rect);
  // These cached pointers feed showState; the lookups only succeed because kPlayerButtons uses
  // these names.
  prev_ = player->findChild<PictureButton*>("Prev");
  next_ = player->findChild<PictureButton*>("NextBut");
  for (const LabelRow& l : kPlayerLabels) addLabel(player, l.at.name, l.text, l.at.rect);
  nnow_ = player->findChild<QLabel*>("NNow");
  total_ = player->findChild<QLabel*>("Total");
  for (QLabel* big : {nnow_, total_}) setFontTwips(big, kTimerFontTwips);
  autoTrack_ = addCheckBox(player, "AutoTrack", "Auto Track", {5100, 1020, 1800, 330});
  // The toggled connection is made later, in connectPlayer, so this default does not reach
  // state.view.autoTrack; showState later sets the box from the state.
  autoTrack_->setChecked(true);
  // Play volume starts at 100; connectPlayer turns its changes into player volume.
  place(new LevelSliderControl("HSlider11_2", 2, 100, player), {120, 1960, 3000, 330});
  place(new PanSliderControl("PanSlider1", 0, player), {3400, 1960, 3000, 330});
  meter_ = new LevelMeter(player);
  place(meter_, kMeterRect);
  // Stays hidden until syncActivity finds something sounding.
  meter_->hide();
}

// Looks each name up as a QLineEdit, then a QComboBox, then a LevelSlider, and takes the first
// match's text. A name with no such widget yields an empty string.
generator::Settings ControlPanel::generatorSettings() const {
  auto text = [this](const QString& name) {
    if (auto* e = findChild<QLineEdit*>(name)) return e->text().toStdString();
    if (auto* c = findChild<QComboBox*>(name)) return c->currentText().toStdString();
    if (auto* l = findChild<LevelSlider*>(name)) return l->myvalue().toStdString();
    return std::string();
  };
  generator::Settings s;
  // Four frequencies, two functions and three formats, the third being the modulation box.
  for (int k = 0; k < 4; ++k) s.freqDisplay[k] = text(arrayName("FreqDisplay", k));
  for (int k = 0; k < 2; ++k) s.functionBox[k] = text(arrayName("FunctionBox", k));
  for (int k = 0; k < 3; ++k) s.formatBox[k] = text(arrayName("FormatBox", k));
  s.sampRate = text("SampRate");
  s.duration = text("Duration");
  for (int k = 0; k < 2; ++k) s.amplitude[k] = text(arrayName("HSlider11", k));
  s.depth = text("HSlider11_3");
  return s;
}

void ControlPanel::connectGenerator() {
  // Create runs inside commands_.run with the panel's own random generator, then reports that the
  // play position is back at the start.
  connect(findChild<PictureButton*>("CreateWaveform"), &QAbstractButton::released, this, [this] {
    commands_.run([this] {
      generator::create(commands_.state, commands_.services, generatorSettings(), fields_, random_);
    });
    emit playPositionReset();
  });
  auto* left = findChild<LevelSlider*>("HSlider11_0");
  auto* right = findChild<LevelSlider*>("HSlider11_1");
  // Turning Lock on copies the left amplitude to the right; turning it off only clears the flag
  // and moves nothing.
  connect(findChild<QCheckBox*>("LockVol"), &QCheckBox::toggled, this,
          [this, left, right](bool on) {
            fields_.generatorLock = on;
            if (on) right->setMyvalue(left->myvalue());
          });
  // While locked, moving either amplitude moves the other to the same value.
  for (LevelSlider* moved : {left, right}) {
    LevelSlider* other = moved == left ? right : left;
    connect(moved, &LevelSlider::changed, this, [this, moved, other] {
      if (fields_.generatorLock) other->setMyvalue(moved->myvalue());
    });
  }
}

// Each file button runs its command through commands_.run and then emits playPositionReset;
// OpenFile goes through openDocument with an empty path.
void ControlPanel::connectFileButtons() {
  AppState& state = commands_.state;
  platform::Services& services = commands_.services;
  // The inner lambda captures command by value, so the std::function outlives this helper call.
  auto onRelease = [this](const char* name, const std::function<void()>& command) {
    connect(findChild<PictureButton*>(name), &QAbstractButton::released, this, [this, command] {
      commands_.run(command);
      emit playPositionReset();
    });
  };
  connect(findChild<PictureButton*>("OpenFile"), &QAbstractButton::released, this,
          [this] { openDocument(); });
  // state and services are references into commands_, which lives as long as the panel.
  onRelease("SaveWav", [&state, &services] { fileio::save(state, services); });
  onRelease("Eraser", [&state, &services] {
    // Stops sound before the erase, so the player is not left on a waveform that is gone.
    services.stopPlayback();
    eraseWaveform(state);
  });
}

// Puts the path where audio::open reads it; an empty path leaves the choice to its dialog.
void ControlPanel::openDocument(const std::string& path) {
  commands_.run([this, &path] {
    commands_.state.doc.pendingPath = path;
    audio::open(commands_.state, commands_.services);
  });
  emit playPositionReset();
}

// Like openDocument, but through fileio::open in ForEditing mode.
void ControlPanel::openForEditing(const std::string& path) {
  AppState& state = commands_.state;
  platform::Services& services = commands_.services;
  commands_.run([&state, &services, &path] {
    state.doc.pendingPath = path;
    fileio::open(state, services, fileio::OpenMode::ForEditing);
  });
  emit playPositionReset();
}

// With no player this does nothing. Otherwise syncTimer follows the stop, so Timer1 halts and the
// buttons and meter go dark.
void ControlPanel::stopPlayback() {
  if (player_ == nullptr) return;
  player_->stop(commands_.state, commands_.services);
  syncTimer();
  emit playPositionReset();
}

// A null recorder leaves the Recorder button unconnected. Once one is set, tick routes through it.
void ControlPanel::setRecorder(audio::Recorder* recorder) {
  recorder_ = recorder;
  if (recorder == nullptr) return;
  // After record starts, syncTimer starts Timer1 and lights Recorder; recordRequested then asks
  // for the recorder panel.
  connect(findChild<PictureButton*>("Recorder"), &QAbstractButton::released, this, [this] {
    recorder_->record(commands_.state, commands_.services);
    syncTimer();
    emit playPositionReset();
    emit recordRequested();
  });
}

// Needs a player; syncActivity, called at the end, dereferences player_.
void ControlPanel::syncTimer() {
  if (player_ == nullptr) return;
  const Playback& pb = commands_.state.playback;
  if (!pb.timerOn) {
    timer1_->stop();
  } else if (!timer1_->isActive() || timer1_->interval() != pb.timerIntervalMs) {
    timer1_->start(pb.timerIntervalMs);
  }
  syncActivity();
}

// Assumes player_ is non-null; both callers are only reached when a player exists. A looping
// buffer lights PlayLoop instead of Play, and recording lights neither.
void ControlPanel::syncActivity() {
  const Playback& pb = commands_.state.playback;
  const platform::SoundBuffer* buffer = player_->playBuffer();
  const bool looping =
      buffer != nullptr && (buffer->status() & platform::kStatusLooping) != 0 && !pb.recording;
  // Sounding counts as playing when Timer1 runs or the player still sounds, unless paused or
  // recording.
  const bool playing = !pb.recording && !pb.paused && (pb.timerOn || player_->sounding());
  findChild<PictureButton*>("Play")->setActive(playing && !looping);
  findChild<PictureButton*>("PlayLoop")->setActive(looping);
  findChild<PictureButton*>("Recorder")->setActive(pb.recording);
  const bool sounding = playing || pb.recording;
  // The meter only starts when sound begins and only stops when it ends, so repeated calls keep
  // the timer running without resets.
  if (sounding && !meterTimer_->isActive()) {
    meter_->reset();
    (void)takePeaks();  // what was heard before play started is no part of this play's peaks
    meterTimer_->start(kMeterMs);
  } else if (!sounding && meterTimer_->isActive()) {
    meterTimer_->stop();
    meter_->reset();
  }
  // Shown exactly while something sounds.
  meter_->setVisible(sounding);
}

// Recording with a recorder takes the recorder's input tap. Otherwise a media kind takes the media
// layer's peaks, and anything else takes the player's output tap. A null tap yields empty Peaks.
platform::Peaks ControlPanel::takePeaks() {
  const AppState& state = commands_.state;
  platform::OutputTap* tap = nullptr;
  if (state.playback.recording && recorder_ != nullptr) {
    tap = recorder_->inputTap();
  } else if (isMediaKind(state.doc.fileKind)) {
    // An MP3, WMA or CD track plays through the media layer, not the sound device.
    return player_->media().takePeaks();
  } else {
    tap = player_->outputTap();
  }
  return tap != nullptr ? tap->takePeaks() : platform::Peaks{};
}

// syncActivity runs first, so when sound has just ended the meter timer is stopped and no stale
// peaks are fed.
void ControlPanel::readMeters() {
  syncActivity();
  if (!meterTimer_->isActive()) return;
  const platform::Peaks peaks = takePeaks();
  meter_->feed(peaks.left, peaks.right);
}

// The timers and the Auto Track link exist even without a player. The tick, meter and transport
// connections need one, so they come after the null check.
void ControlPanel::connectPlayer() {
  timer1_ = new QTimer(this);
  timer1_->setObjectName("Timer1");
  meterTimer_ = new QTimer(this);
  meterTimer_->setObjectName("MeterTimer");
  AppState& state = commands_.state;
  connect(autoTrack_, &QCheckBox::toggled, this, [&state](bool on) { state.view.autoTrack = on; });
  if (player_ == nullptr) return;
  platform::Services& services = commands_.services;
  connect(timer1_, &QTimer::timeout, this, &ControlPanel::tick);
  connect(meterTimer_, &QTimer::timeout, this, &ControlPanel::readMeters);
  // After each transport command, syncTimer follows the player's new timer request and refresh
  // redraws the window.
  auto transport = [this](const char* name, const std::function<void()>& command) {
    connect(findChild<PictureButton*>(name), &QAbstractButton::released, this, [this, command] {
      command();
      syncTimer();
      commands_.refresh();
    });
  };
  audio::Player& p = *player_;
  transport("Play", [&] { p.play(state, services); });
  transport("PlayLoop", [&] { p.playLoop(state, services); });
  transport("PauseBut", [&] { p.pause(state, services); });
  transport("StopPlay", [this] { stopPlayback(); });
  transport("NextBut", [&] { p.next(state, services); });
  transport("Prev", [&] { p.previous(state, services); });
  auto* volume = findChild<LevelSlider*>("HSlider11_2");
  // The slider's text value goes through valueOfText before reaching the player.
  connect(volume, &LevelSlider::changed, this, [&p, &state, volume] {
    p.setVolume(state, valueOfText(volume->myvalue().toStdString()));
  });
  auto* balance = findChild<LevelSlider*>("PanSlider1");
  connect(balance, &LevelSlider::changed, this, [&p, &state, balance] {
    p.setBalance(state, valueOfText(balance->myvalue().toStdString()));
  });
  // Play shows the document's rate in SampRate each time: the state's text follows what is typed
  // there, so that Play's text differs from it and reaches the box.
  connect(sampRate_, &QComboBox::currentTextChanged, this, [this, &state](const QString& text) {
    // Setting shownSampRate_ too means the next showState sees no change and leaves the typed text
    // in place.
    state.texts.sampRate = shownSampRate_ = text.toStdString();
  });
}

// Only connected when a player exists, so player_ is non-null whenever there is no recorder. A
// true result means the scope's page moved, and the scope is redrawn.
void ControlPanel::tick() {
  AppState& state = commands_.state;
  platform::Services& services = commands_.services;
  const bool paged =
      recorder_ != nullptr ? recorder_->tick(state, services) : player_->tick(state, services);
  if (paged) scope::redraw(state, commands_.scope);
  syncTimer();
  commands_.refresh();
}

// Total and NNow are always overwritten. SampRate and Duration are only set when the state's text
// differs from what was last shown. For example, if Duration shows "10" and the user types "5", it
// stays "5" until the state's duration text itself changes.
void ControlPanel::showState(const AppState& state) {
  const WindowTexts& t = state.texts;
  total_->setText(QString::fromStdString(t.total));
  if (t.sampRate != shownSampRate_) sampRate_->setCurrentText(QString::fromStdString(t.sampRate));
  if (t.duration != shownDuration_) duration_->setText(QString::fromStdString(t.duration));
  shownSampRate_ = t.sampRate;
  shownDuration_ = t.duration;
  prev_->setToolTip(QString::fromStdString(t.prevTip0));
  next_->setToolTip(QString::fromStdString(t.nextTip));
  // This emits toggled when the value differs, and that writes the same value back to
  // state.view.autoTrack.
  autoTrack_->setChecked(state.view.autoTrack);
  nnow_->setText(QString::fromStdString(t.nnow));
}

}  // namespace kelvora::ui
