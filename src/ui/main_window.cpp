#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "audio/player.h"
#include "core/numeric.h"
#include "fileio/commands.h"
#include "generator/create.h"
#include "scope/navigation.h"
#include "scope/render.h"
#include "scope/selection.h"
#include "ui/scope_view.h"

namespace kelvora::ui {

namespace {

const char* const kRates[] = {"8000",  "11025", "12000", "16000", "22025",
                              "24000", "32000", "44100", "48000"};

QGroupBox* frame(QWidget* parent, const char* name, const char* caption, QRect geometry) {
  auto* f = new QGroupBox(QString::fromUtf8(caption), parent);
  f->setObjectName(name);
  f->setGeometry(geometry);
  return f;
}

}  // namespace

MainWindow::MainWindow(AppState& state, platform::Services& services, audio::Player* player,
                       QWidget* parent)
    : QMainWindow(parent), state_(state), services_(services), player_(player) {
  // Commands that change the document stop play through this hook; the timer follows.
  if (player_ != nullptr) services_.stopPlayback = [this] { stopPlayback(); };
  setObjectName("Form1");
  setWindowTitle("Kelvora");
  setWindowIcon(QIcon(":/icons/kelvora.svg"));
  resize(px(15240), px(11010));
  setStyleSheet("QMainWindow { background: black; }");

  // The dark look belongs to the window's own controls; message boxes and dialogs keep the
  // desktop's.
  auto* central = new QWidget(this);
  central->setObjectName("central");
  central->setStyleSheet(
      "#central { background: black; }"
      "QGroupBox { color: #c8d4e0; border: 1px solid #3c4a58; margin-top: 8px; }"
      "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"
      "QLabel { color: #c8d4e0; }"
      "QCheckBox { color: #c8d4e0; }");
  setCentralWidget(central);

  buildOscilloscope(frame(central, "Frame1", "Oscilloscope", pxRect(120, 120, 15015, 5655)));
  buildControlPanel(frame(central, "Frame4", "Control Panel", pxRect(120, 5880, 15015, 3975)));
  buildEffectsBar(frame(central, "Frame5", "Effects", pxRect(120, 9960, 15015, 735)));

  auto* help = new QPushButton("?", central);
  help->setObjectName("HelpBut");
  help->setGeometry(pxRect(14640, 0, 375, 360));

  buildPanels(central);

  // The Edit palette: the editing commands fill it; closing it says "quit".
  editPalette_ = new QWidget(this, Qt::Tool);
  editPalette_->setObjectName("EditControlBox");
  editPalette_->setWindowTitle("Edit");
  editPalette_->resize(px(2400), px(1800));
  editPalette_->installEventFilter(this);

  closeHandler_ = [this] {
    fileio::saveChangesPrompt(state_, services_);
    return !state_.doc.closeCancelled;
  };
  refresh();
}

MainWindow::~MainWindow() = default;

PictureButton* MainWindow::pictureButton(QWidget* parent, const char* name, const char* icon,
                                         const char* tip, QRect geometry) {
  auto* b = new PictureButton(name, icon, QString::fromUtf8(tip), parent);
  b->setGeometry(geometry);
  return b;
}

QLabel* MainWindow::label(QWidget* parent, const char* name, const QString& text, QRect geometry) {
  auto* l = new QLabel(text, parent);
  if (name != nullptr) l->setObjectName(name);
  l->setGeometry(geometry);
  return l;
}

void MainWindow::runCommand(const std::function<void()>& command) {
  command();
  redrawScope();
}

void MainWindow::runScopeCommand(const std::function<void()>& command) {
  command();
  refresh();
}

double MainWindow::frameTwipsX(QWidget* child, QPointF local) const {
  const QPointF inFrame = child->mapTo(oscilloscope_, local.toPoint());
  return inFrame.x() * 15015.0 / std::max(1, oscilloscope_->width());
}

void MainWindow::connectScopeControls(QWidget* f) {
  using namespace scope;
  auto onRelease = [this, f](const char* name, std::function<void()> command) {
    connect(f->findChild<PictureButton*>(name), &QAbstractButton::released, this,
            [this, command] { runScopeCommand(command); });
  };
  onRelease("TimeDivLeft", [this] {
    if (zoomIn(state_, scope_)) {
      leftView_->setCursorX(0);
      rightView_->setCursorX(0);
    }
  });
  onRelease("TimeDivRight", [this] { zoomOut(state_, scope_); });
  onRelease("ScaleUp", [this] { scaleUp(state_, scope_); });
  onRelease("ScaleDown", [this] { scaleDown(state_, scope_); });
  onRelease("AutoScale", [this] { autoScale(state_, scope_); });
  auto boxes = [f](const char* prefix) {
    auto text = [&](const char* part) {
      return f->findChild<QLineEdit*>(QString::fromLatin1(prefix) + part)->text().toStdString();
    };
    return TimeBoxes{text("Min"), text("Sec"), text("Ms")};
  };
  onRelease("SetStart", [this, boxes] { setStart(state_, scope_, services_, boxes("Start")); });
  onRelease("SetSpan", [this, boxes] { setSpan(state_, scope_, boxes("Span")); });
  // The scroll buttons act on press.
  connect(f->findChild<PictureButton*>("ScrollButton_0"), &QAbstractButton::pressed, this,
          [this] { runScopeCommand([this] { scrollBack(state_, scope_); }); });
  connect(f->findChild<PictureButton*>("ScrollButton_1"), &QAbstractButton::pressed, this,
          [this] { runScopeCommand([this] { scrollForward(state_, scope_); }); });
  viewSlider_->installEventFilter(this);

  for (ScopeView* v : {leftView_, rightView_}) {
    const View view = v == leftView_ ? View::Left : View::Right;
    connect(v, &ScopeView::pressed, this, [this, view](Qt::MouseButton button, QPointF t) {
      if (button == Qt::LeftButton) {
        runScopeCommand([&] { beginOrClear(state_, scope_, view, t.x(), t.y()); });
      } else if (button == Qt::RightButton) {
        handOff(view == View::Left ? 0 : 1, t);
      }
    });
    connect(v, &ScopeView::moved, this, [this, view](Qt::MouseButtons buttons, QPointF t) {
      if (!(buttons & Qt::LeftButton)) return;
      const double x = std::clamp(t.x(), 0.0, static_cast<double>(ScopeView::kWidthTwips));
      runScopeCommand([&] { extend(state_, scope_, services_, view, x); });
    });
  }
}

void MainWindow::handOff(int view, QPointF t) {
  const auto place =
      scope::handOff(state_, view == 0 ? scope::View::Left : scope::View::Right, t.x(), t.y());
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  editPalette_->move(origin +
                     QPoint(static_cast<int>(place.left / 15), static_cast<int>(place.top / 15)));
  editPalette_->show();
  // Other events keep being served while the palette waits; sleeping between them rather than
  // polling keeps an idle wait from spinning a core.
  while (state_.sel.editCommand.empty() && editPalette_->isVisible()) {
    refresh();
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  if (state_.sel.editCommand.empty()) state_.sel.editCommand = "quit";
  editPalette_->hide();
  refresh();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editPalette_ && event->type() == QEvent::Close) {
    state_.sel.editCommand = "quit";
    return false;
  }
  if (watched == viewSlider_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        scope::pressSlider(scope_, frameTwipsX(viewSlider_, e->position()));
        return true;
      }
      case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (scope_.sliderDragging)
          runScopeCommand([&] {
            scope::dragSlider(state_, scope_, services_, frameTwipsX(viewSlider_, e->position()));
          });
        return true;
      }
      case QEvent::MouseButtonRelease:
        scope::releaseSlider(scope_);
        return true;
      default:
        break;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::buildOscilloscope(QWidget* f) {
  leftView_ = new ScopeView("Frame2", "LBox", "ScopeCursor_0", "Left Waveform", f);
  leftView_->setGeometry(pxRect(120, 240, ScopeView::kWidthTwips, ScopeView::kHeightTwips));
  rightView_ = new ScopeView("Frame3", "RBox", "ScopeCursor_1", "Right Waveform", f);
  rightView_->setGeometry(pxRect(120, 2600, ScopeView::kWidthTwips, ScopeView::kHeightTwips));

  const char* ampTexts[] = {" 30K", " 20K", " 10K", "- 10K", "- 20K", "- 30K"};
  for (int view = 0; view < 2; ++view) {
    const int top = view == 0 ? 240 : 2600;
    for (int k = 0; k < 6; ++k) {
      const int y = k < 3 ? 60 + k * 340 : 1420 + (k - 3) * 340;
      auto* l = label(f, nullptr, ampTexts[k], pxRect(11000, top + y, 700, 240));
      l->setObjectName(arrayName("AmpLabel", view * 6 + k));
    }
  }
  label(f, "ZeroLeft", "0 Left", pxRect(11000, 240 + 1080, 900, 240));
  label(f, "ZeroRight", "0 Right", pxRect(11000, 2600 + 1080, 900, 240));

  const int timeX[] = {0, 1800, 3960, 6120, 8280, 10320};
  for (int k = 0; k < 6; ++k) {
    auto* l = label(f, nullptr, " 0:00.000", pxRect(120 + timeX[k], 5020, 1100, 240));
    l->setObjectName(arrayName("TimeLabel", k));
    l->setToolTip(k == 0 ? "Starting Time MIN:SEC.MS" : "MIN:SEC.MS");
  }
  for (int k = 0; k < 11; ++k) {
    const int x = k == 0 ? 200 : k == 1 ? 1230 : k * 1070 + 200;
    auto* tick = new QFrame(f);
    tick->setObjectName(arrayName("Tick", k));
    tick->setGeometry(pxRect(120 + x, 4900, 15, 120));
    tick->setStyleSheet("background: #c8d4e0;");
  }

  auto* bar = new QFrame(f);
  bar->setObjectName("SliderBar");
  bar->setGeometry(pxRect(1080, 5300, 8775, 200));
  bar->setStyleSheet("background: #22303c; border: 1px solid #3c4a58;");
  auto* slider = new QPushButton(f);
  slider->setObjectName("ViewSlider");
  slider->setToolTip("Click and drag");
  slider->setGeometry(pxRect(1080, 5280, 8775, 240));
  viewSlider_ = slider;
  oscilloscope_ = f;
  pictureButton(f, "ScrollButton_0", "back", "", pxRect(600, 5260, 420, 280))
      ->setProperty("index", 0);
  pictureButton(f, "ScrollButton_1", "forward", "", pxRect(9915, 5260, 420, 280))
      ->setProperty("index", 1);

  // Navigation at the right of the views.
  const int nx = 11900;
  label(f, nullptr, "Time/Div", pxRect(nx, 240, 1400, 240));
  pictureButton(f, "TimeDivLeft", "zoomin", "Decrease Time/Div", pxRect(nx, 500, 600, 420));
  pictureButton(f, "TimeDivRight", "zoomout", "Increase Time/Div", pxRect(nx + 700, 500, 600, 420));
  label(f, nullptr, "Vertical", pxRect(nx + 1500, 240, 1400, 240));
  pictureButton(f, "ScaleUp", "scaleup", "Increase Vertical Scale",
                pxRect(nx + 1500, 500, 600, 420));
  pictureButton(f, "ScaleDown", "scaledown", "Decrease Vertical Scale",
                pxRect(nx + 2200, 500, 600, 420));

  auto timeBoxes = [&](const char* caption, const char* prefix, int top, const char* setName) {
    label(f, nullptr, caption, pxRect(nx, top, 3000, 240));
    const char* parts[] = {"Min", "Sec", "Ms"};
    const char* tips[] = {"Minutes", "Seconds", "Milliseconds"};
    for (int k = 0; k < 3; ++k) {
      auto* e = new QLineEdit("0", f);
      e->setObjectName(QString::fromLatin1(prefix) + parts[k]);
      e->setToolTip(tips[k]);
      e->setGeometry(pxRect(nx + k * 700, top + 260, 640, 300));
    }
    pictureButton(f, setName, "setvalue", "", pxRect(nx + 2150, top + 250, 650, 320));
  };
  timeBoxes("Scope Start Time", "Start", 1100, "SetStart");
  timeBoxes("Scope Span", "Span", 1800, "SetSpan");
  pictureButton(f, "AutoScale", "autoscale", "Auto set the scope display",
                pxRect(nx, 2500, 2800, 420));
  label(f, nullptr, "Buffer Start Time (MN:SEC.MS)", pxRect(nx, 3100, 3000, 240));
  label(f, "BufferStart", "", pxRect(nx, 3340, 3000, 240));
  label(f, nullptr, "Buffer Size (MN:SEC.MS)", pxRect(nx, 3700, 3000, 240));
  label(f, "BufferSize", "", pxRect(nx, 3940, 3000, 240));

  waitPanel_ = new QFrame(f);
  waitPanel_->setObjectName("WaitPanel");
  waitPanel_->setGeometry(pxRect(4000, 2000, 3200, 1200));
  waitPanel_->setStyleSheet("#WaitPanel { background: #1d2935; border: 2px solid #8aa4bc; }");
  label(waitPanel_, "WaitTitle", "One moment please...", pxRect(200, 150, 2800, 300))
      ->setStyleSheet("font-weight: bold;");
  label(waitPanel_, "WaitText", "Working...", pxRect(200, 600, 2800, 300));
  waitPanel_->hide();
  connectScopeControls(f);
}

void MainWindow::buildControlPanel(QWidget* f) {
  // Function generator.
  auto* gen = frame(f, "GeneratorFrame", "Function Generator", pxRect(120, 240, 7600, 3600));
  label(gen, nullptr, "Left   ", pxRect(1500, 240, 1500, 240));
  label(gen, nullptr, "Right", pxRect(3200, 240, 1500, 240));
  const char* rowLabels[] = {"Function", "Format", "Freq (HZ)", "Freq2 (HZ)", "Amplitude"};
  for (int r = 0; r < 5; ++r)
    label(gen, nullptr, rowLabels[r], pxRect(120, 540 + r * 420, 1350, 300));
  for (int side = 0; side < 2; ++side) {
    const int x = 1500 + side * 1700;
    auto* function = new QComboBox(gen);
    function->setObjectName(arrayName("FunctionBox", side));
    function->setEditable(true);
    function->setGeometry(pxRect(x, 520, 1600, 330));
    auto* format = new QComboBox(gen);
    format->setObjectName(arrayName("FormatBox", side));
    format->setEditable(true);
    format->setGeometry(pxRect(x, 940, 1600, 330));
    for (int k : {side, side + 2}) {
      auto* freq = new QLineEdit("1000", gen);
      freq->setObjectName(arrayName("FreqDisplay", k));
      freq->setProperty("index", k);
      freq->setGeometry(pxRect(x, k < 2 ? 1360 : 1780, 1600, 330));
    }
    auto* amp = new LevelSliderControl(arrayName("HSlider11", side), side, 50, gen);
    amp->setGeometry(pxRect(x, 2200, 1600, 330));
  }
  auto* lock = new QCheckBox("Lock", gen);
  lock->setObjectName("LockVol");
  lock->setGeometry(pxRect(4950, 2200, 900, 330));

  label(gen, nullptr, "Modulation", pxRect(5200, 520, 2200, 240));
  auto* modulation = new QComboBox(gen);
  modulation->setObjectName("FormatBox_2");
  modulation->setEditable(true);
  modulation->setGeometry(pxRect(5200, 760, 2200, 330));
  label(gen, nullptr, "Deviation/% Mod", pxRect(5200, 1180, 2200, 240));
  auto* depth = new LevelSliderControl("HSlider11_3", 3, 50, gen);
  depth->setGeometry(pxRect(5200, 1420, 2200, 330));
  label(gen, nullptr, "Sample Rate", pxRect(120, 2700, 1350, 300));
  sampRate_ = new QComboBox(gen);
  sampRate_->setObjectName("SampRate");
  sampRate_->setEditable(true);
  sampRate_->setGeometry(pxRect(1500, 2680, 1600, 330));
  label(gen, nullptr, "Length (Seconds)", pxRect(3200, 2700, 1700, 300));
  duration_ = new QLineEdit("10", gen);
  duration_->setObjectName("Duration");
  duration_->setGeometry(pxRect(4950, 2680, 1000, 330));
  pictureButton(gen, "CreateWaveform", "create", "Create Waveform Using These Settings",
                pxRect(6100, 2600, 1300, 500));

  // Player and recorder.
  auto* player = frame(f, "PlayerFrame", "Player/Recorder", pxRect(7860, 240, 7035, 3600));
  const int bw = 780, bh = 450, row1 = 360, row2 = 960;
  auto* open = pictureButton(player, "OpenFile", "open", "Load WAV,AIF,MP3,or CD file",
                             pxRect(120, row1, bw, bh));
  auto* save = pictureButton(player, "SaveWav", "save", "Save Waveform To Disk",
                             pxRect(120 + 840, row1, bw, bh));
  auto* eraser = pictureButton(player, "Eraser", "erase",
                               "Erase current Waveform. Caution this will delete everything!",
                               pxRect(120 + 1680, row1, bw, bh));
  pictureButton(player, "Recorder", "record", "Record Waveform", pxRect(120 + 2520, row1, bw, bh));
  pictureButton(player, "Play", "play", "Play Waveform", pxRect(120, row2, bw, bh));
  pictureButton(player, "PlayLoop", "loop", "Play Waveform Continuosly",
                pxRect(120 + 840, row2, bw, bh));
  pictureButton(player, "PauseBut", "pause", "Pause Play", pxRect(120 + 1680, row2, bw, bh));
  pictureButton(player, "StopPlay", "stop", "Stop Play", pxRect(120 + 2520, row2, bw, bh));
  prev_ = pictureButton(player, "Prev", "prev", "Play Previous Track",
                        pxRect(120 + 3360, row2, bw, bh));
  next_ =
      pictureButton(player, "NextBut", "next", "Play Next Track", pxRect(120 + 4200, row2, bw, bh));
  // The two launchers sit at their places in the control panel's own coordinates.
  pictureButton(f, "WinRecVol", "recvol", "Launches Windows Record Volume Control",
                pxRect(11520, 3240, 1200, 450));
  pictureButton(f, "WinPlayVol", "playvol", "Launches Windows Volume Control",
                pxRect(13080, 3240, 1200, 450));

  label(player, nullptr, "Timer", pxRect(3600, 300, 1100, 240));
  nnow_ = label(player, "NNow", "00:00", pxRect(3600, 540, 1100, 300));
  nnow_->setStyleSheet("font-size: 14pt;");
  label(player, nullptr, "Total Time", pxRect(4900, 300, 1400, 240));
  total_ = label(player, "Total", "00:00", pxRect(4900, 540, 1400, 300));
  total_->setStyleSheet("font-size: 14pt;");
  autoTrack_ = new QCheckBox("Auto Track", player);
  autoTrack_->setObjectName("AutoTrack");
  autoTrack_->setChecked(true);
  autoTrack_->setGeometry(pxRect(5100, 1020, 1800, 330));
  connect(autoTrack_, &QCheckBox::toggled, this, [this](bool on) { state_.view.autoTrack = on; });

  label(player, nullptr, " Play Volume   ", pxRect(120, 1700, 2000, 240));
  auto* volume = new LevelSliderControl("HSlider11_2", 2, 100, player);
  volume->setGeometry(pxRect(120, 1960, 3000, 330));
  label(player, nullptr, "L      Balance      R", pxRect(3400, 1700, 3000, 240));
  auto* balance = new PanSliderControl("PanSlider1", 0, player);
  balance->setGeometry(pxRect(3400, 1960, 3000, 330));

  for (QComboBox* box :
       {gen->findChild<QComboBox*>("FunctionBox_0"), gen->findChild<QComboBox*>("FunctionBox_1")})
    box->addItems({"SINE", "SQUARE", "TRIANGLE", "NOISE", "SILENCE"});
  for (QComboBox* box :
       {gen->findChild<QComboBox*>("FormatBox_0"), gen->findChild<QComboBox*>("FormatBox_1")})
    box->addItems({"CONT", "SWEEP"});
  modulation->addItems({"CW", "AM", "FM", "PSK"});
  for (const char* rate : kRates) sampRate_->addItem(rate);
  sampRate_->setCurrentText("44100");

  connectGenerator(gen);
  connectPlayer(player);
  connect(open, &QAbstractButton::released, this,
          [this] { runCommand([this] { fileio::open(state_, services_); }); });
  connect(save, &QAbstractButton::released, this,
          [this] { runCommand([this] { fileio::save(state_, services_); }); });
  connect(eraser, &QAbstractButton::released, this,
          [this] { runCommand([this] { erase(state_.doc); }); });
}

void MainWindow::buildEffectsBar(QWidget* f) {
  struct Button {
    const char* name;
    const char* icon;
    const char* tip;
    int x;
    const char* panel;  // the panel it opens, if any
  };
  const Button buttons[] = {
      {"AmplitudeButt", "amplitude", "Adjust the waveform amplitude", 360, "AmpWin"},
      {"Conversion", "conversion", "", 1560, "ConversionFrame"},
      {"EchoButt", "echo", "Create echo effects", 2880, "EchoWin"},
      {"FX", "fx", "Special Effects", 4080, nullptr},
      {"MusicNote", "musicnote", "Note Frequencies", 5280, "Music"},
      {"Undo", "undo", "Undo Last Action", 6480, nullptr},
      {"PlayList", "playlist", "Playlist Control", 7680, "Playlistframe"},
      {"Extract", "extract", "Measure frequency", 8880, nullptr},
      {"Modulation", "modulation", "Encrypt or Decrypt Waveform", 10080, "Frame6"},
      {"Mix", "mix", "16 Track Mixer", 11280, nullptr},
      {"Prop", "prop", "16 Track Mixer", 12480, nullptr},
  };
  for (const Button& b : buttons) {
    auto* button = pictureButton(f, b.name, b.icon, b.tip, pxRect(b.x, 160, 1080, 500));
    if (b.panel != nullptr) {
      const QString panel = b.panel;
      connect(button, &QAbstractButton::released, this, [this, panel] { showPanel(panel); });
    }
  }
  channels_ = label(f, "Channels", "Stereo", pxRect(13500, 260, 700, 300));
  bitRate_ = label(f, "BitRate", "16 BIT", pxRect(14220, 260, 780, 300));
}

void MainWindow::buildPanels(QWidget* central) {
  struct Panel {
    FloatingPanel::Names names;
    int left, top, width, height;
  };
  // Layout places; start-up moves the panels it positions itself.
  const Panel panels[] = {
      {{"AmpWin", "Adjust Amplitude", "CloseAmp", "CancelAmp", "Image2"}, 360, 3960, 6015, 3495},
      {{"EchoWin", "Echo F/X", "Closeecho", "CancEcho", "Image1"}, 600, 720, 6135, 3495},
      {{"ConversionFrame", "Conversion", "Command4", "Command7", "Image4"}, 4680, 0, 6015, 3495},
      {{"StretchBox", "Stretch Waveform Time", "Command15", "Command16", "Image11"},
       5400,
       2880,
       4095,
       3015},
      {{"Frame6", "Encrypt or Decrypt a Waveform", "Command18", "Command20", "Image10"},
       6840,
       4200,
       6855,
       3735},
      {{"Music", "Music Notes", "Command6", "Command2", "Image8"}, 7800, 3000, 6975, 3975},
      {{"RecFrame", "", "Command5", "CancelRec", "Image3"}, 3360, 0, 6015, 3495},
      {{"Playlistframe", "Play List", "Command8", "Command10", "Image9"}, 5160, 240, 6975, 3735},
  };
  for (const Panel& p : panels) {
    auto* panel = new FloatingPanel(p.names, p.left, p.top, p.width, p.height, central);
    panels_.insert(p.names.panel, panel);
  }
  const std::pair<const char*, QPoint> startPlaces[] = {
      {"Music", {2280, 720}},   {"ConversionFrame", {360, 6120}}, {"AmpWin", {360, 6120}},
      {"EchoWin", {360, 6120}}, {"RecFrame", {360, 6120}},        {"Playlistframe", {360, 6120}},
  };
  for (const auto& [name, place] : startPlaces) panels_[name]->move(px(place.x()), px(place.y()));

  buildNotePanel(panels_["Music"]);

  // The playlist grid: a fixed header row, then one row per track and a spare row.
  QWidget* playlist = panels_["Playlistframe"]->body();
  label(playlist, "PlaylistName", "Untitled Play List", pxRect(0, 0, 5500, 240))
      ->setAlignment(Qt::AlignHCenter);
  auto* grid = new QTableWidget(2, 2, playlist);
  grid->setObjectName("GridList");
  grid->setToolTip("Double Click to Edit");
  grid->setGeometry(pxRect(0, 300, 5700, 500));
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setColumnWidth(0, px(500));
  grid->setColumnWidth(1, px(5000));
  grid->setItem(0, 0, new QTableWidgetItem("TR#"));
  grid->setItem(0, 1, new QTableWidgetItem("Track Name"));
  grid->setItem(1, 1, new QTableWidgetItem("1"));
  grid->setCurrentCell(0, 0);
}

generator::Settings MainWindow::generatorSettings() const {
  auto text = [this](const QString& name) {
    if (auto* e = findChild<QLineEdit*>(name)) return e->text().toStdString();
    if (auto* c = findChild<QComboBox*>(name)) return c->currentText().toStdString();
    if (auto* l = findChild<LevelSlider*>(name)) return l->myvalue().toStdString();
    return std::string();
  };
  generator::Settings s;
  for (int k = 0; k < 4; ++k) s.freqDisplay[k] = text(arrayName("FreqDisplay", k));
  for (int k = 0; k < 2; ++k) s.functionBox[k] = text(arrayName("FunctionBox", k));
  for (int k = 0; k < 3; ++k) s.formatBox[k] = text(arrayName("FormatBox", k));
  s.sampRate = text("SampRate");
  s.duration = text("Duration");
  for (int k = 0; k < 2; ++k) s.amplitude[k] = text(arrayName("HSlider11", k));
  s.depth = text("HSlider11_3");
  return s;
}

void MainWindow::stopPlayback() {
  if (player_ == nullptr) return;
  player_->stop(state_, services_);
  syncTimer();
}

void MainWindow::syncTimer() {
  if (player_ == nullptr) return;
  const Playback& pb = state_.playback;
  if (!pb.timerOn) {
    timer1_->stop();
  } else if (!timer1_->isActive() || timer1_->interval() != pb.timerIntervalMs) {
    timer1_->start(pb.timerIntervalMs);
  }
}

void MainWindow::connectPlayer(QWidget* f) {
  timer1_ = new QTimer(this);
  timer1_->setObjectName("Timer1");
  if (player_ == nullptr) return;
  connect(timer1_, &QTimer::timeout, this, [this] {
    player_->tick(state_, scope_, services_);
    syncTimer();
    refresh();
  });
  auto transport = [this, f](const char* name, std::function<void()> command) {
    connect(f->findChild<PictureButton*>(name), &QAbstractButton::released, this, [this, command] {
      command();
      syncTimer();
      refresh();
    });
  };
  transport("Play", [this] { player_->play(state_, scope_, services_); });
  transport("PlayLoop", [this] { player_->playLoop(state_, services_); });
  transport("PauseBut", [this] { player_->pause(state_, services_); });
  transport("StopPlay", [this] { player_->stop(state_, services_); });
  transport("NextBut", [this] { player_->next(state_, services_); });
  transport("Prev", [this] { player_->previous(state_, services_); });
  auto* volume = f->findChild<LevelSlider*>("HSlider11_2");
  connect(volume, &LevelSlider::changed, this, [this, volume] {
    player_->setVolume(state_, valueOfText(volume->myvalue().toStdString()));
  });
  auto* balance = f->findChild<LevelSlider*>("PanSlider1");
  connect(balance, &LevelSlider::changed, this, [this, balance] {
    player_->setBalance(state_, valueOfText(balance->myvalue().toStdString()));
  });
  // Play shows the document's rate in SampRate each time: the state's text follows what is typed
  // there, so that Play's text differs from it and reaches the box.
  connect(sampRate_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    state_.texts.sampRate = shownSampRate_ = text.toStdString();
  });
}

void MainWindow::connectGenerator(QWidget* gen) {
  auto* create = gen->findChild<PictureButton*>("CreateWaveform");
  connect(create, &QAbstractButton::released, this, [this] {
    runCommand([this] {
      generator::create(state_, services_, generatorSettings(), generatorFields_, random_);
    });
  });
  auto* left = gen->findChild<LevelSlider*>("HSlider11_0");
  auto* right = gen->findChild<LevelSlider*>("HSlider11_1");
  auto* lock = gen->findChild<QCheckBox*>("LockVol");
  connect(lock, &QCheckBox::toggled, this, [this, left, right](bool on) {
    generatorFields_.generatorLock = on;
    if (on) right->setMyvalue(left->myvalue());
  });
  // While locked, moving either amplitude moves the other to the same value.
  for (LevelSlider* moved : {left, right}) {
    LevelSlider* other = moved == left ? right : left;
    connect(moved, &LevelSlider::changed, this, [this, moved, other] {
      if (generatorFields_.generatorLock) other->setMyvalue(moved->myvalue());
    });
  }
}

void MainWindow::buildNotePanel(FloatingPanel* panel) {
  QWidget* body = panel->body();
  label(body, nullptr, "Select a Note Rate:", pxRect(0, 0, 2200, 240));
  auto* selected = label(body, "NoteSel", "C0", pxRect(2300, 0, 900, 240));
  selected->setStyleSheet("font-weight: bold; color: #4cff8a;");
  for (int k = 0; k < generator::kNoteCount; ++k) {
    auto* note = new ClickLabel(QString::fromStdString(generator::noteName(k)), body);
    note->setObjectName(arrayName("NL", k));
    note->setProperty("index", k);
    note->setGeometry(pxRect((k % 12) * 540, 300 + (k / 12) * 250, 520, 240));
    note->setCursor(Qt::PointingHandCursor);
    connect(note, &ClickLabel::clicked, this, [this, k, selected] {
      generatorFields_.selectedNote = k;
      selected->setText(QString::fromStdString(generator::noteName(k)));
    });
  }
  const std::pair<const char*, const char*> buttons[] = {{"SetLeftFreq", "Set Left Freq."},
                                                         {"SetRiteFreq", "Set Right Freq."}};
  for (int side = 0; side < 2; ++side) {
    auto* b = new QPushButton(buttons[side].second, panel);
    b->setObjectName(buttons[side].first);
    b->setGeometry(pxRect(120 + side * 1500, 3975 - 375 - 120, 1400, 375));
    connect(b, &QPushButton::clicked, this, [this, side] {
      const std::string text = generator::setFrequencyFromNote(generatorFields_, side);
      findChild<QLineEdit*>(arrayName("FreqDisplay", side))->setText(QString::fromStdString(text));
    });
  }
}

void MainWindow::showPanel(const QString& name) {
  static const QMap<QString, QStringList> hides = {
      {"AmpWin", {"EchoWin", "RecFrame", "ConversionFrame"}},
      {"EchoWin", {"AmpWin", "RecFrame", "ConversionFrame"}},
      {"ConversionFrame", {"AmpWin", "EchoWin", "RecFrame"}},
      {"Music", {"AmpWin", "EchoWin", "RecFrame", "ConversionFrame"}},
  };
  for (const QString& other : hides.value(name)) panels_[other]->hide();
  if (FloatingPanel* p = panels_.value(name)) {
    p->show();
    p->raise();
  }
}

void MainWindow::refresh() {
  const WindowTexts& t = state_.texts;
  setWindowTitle(QString::fromStdString(t.caption));
  total_->setText(QString::fromStdString(t.total));
  channels_->setText(QString::fromStdString(t.channels));
  bitRate_->setText(QString::fromStdString(t.bitRate));
  if (t.sampRate != shownSampRate_) sampRate_->setCurrentText(QString::fromStdString(t.sampRate));
  if (t.duration != shownDuration_) duration_->setText(QString::fromStdString(t.duration));
  shownSampRate_ = t.sampRate;
  shownDuration_ = t.duration;
  prev_->setToolTip(QString::fromStdString(t.prevTip0));
  nnow_->setText(QString::fromStdString(t.nnow));
  for (ScopeView* v : {leftView_, rightView_}) v->setCursorX(state_.playback.cursorX);
  next_->setToolTip(QString::fromStdString(t.nextTip));
  autoTrack_->setChecked(state_.view.autoTrack);
  paintScope();
  waitPanel_->setVisible(state_.waitPanelVisible);
  if (state_.waitPanelVisible) waitPanel_->raise();
}

void MainWindow::redrawScope() {
  scope::redraw(state_, scope_);
  refresh();
}

void MainWindow::paintScope() {
  const scope::ScopeFrame& frame = scope_.frame;
  auto lines = [](const scope::Lines& in) {
    QVector<QLine> out;
    out.reserve(scope::kLines);
    for (const auto& l : in) out.append(QLine(qRound(l.x1), l.y1, qRound(l.x2), l.y2));
    return out;
  };
  leftView_->setLines(lines(frame.left));
  rightView_->setLines(lines(frame.right));
  rightView_->setVisible(frame.rightVisible);
  oscilloscope_->findChild<QLabel*>("ZeroRight")->setVisible(frame.rightVisible);
  for (int k = 0; k < 12; ++k) {
    auto* l = oscilloscope_->findChild<QLabel*>(arrayName("AmpLabel", k));
    l->setText(QString::fromStdString(frame.ampLabels[k]));
    if (k >= 6) l->setVisible(frame.rightVisible);
  }
  for (int k = 0; k < 6; ++k)
    oscilloscope_->findChild<QLabel*>(arrayName("TimeLabel", k))
        ->setText(QString::fromStdString(frame.timeLabels[k]));
  auto setBoxes = [this](const char* prefix, const scope::TimeBoxes& b) {
    const std::pair<const char*, const std::string*> parts[] = {
        {"Min", &b.minutes}, {"Sec", &b.seconds}, {"Ms", &b.ms}};
    for (const auto& [part, text] : parts) {
      auto* e = oscilloscope_->findChild<QLineEdit*>(QString::fromLatin1(prefix) + part);
      if (!e->hasFocus()) e->setText(QString::fromStdString(*text));
    }
  };
  setBoxes("Start", frame.startBoxes);
  setBoxes("Span", frame.spanBoxes);
  const double sx = oscilloscope_->width() / 15015.0;
  viewSlider_->setGeometry(qRound(frame.sliderLeft * sx), viewSlider_->y(),
                           std::max(4, static_cast<int>(frame.sliderWidth * sx)),
                           viewSlider_->height());
  for (ScopeView* v : {leftView_, rightView_})
    v->setBox(state_.sel.boxLeft, state_.sel.boxWidth,
              v == leftView_ ? state_.sel.lBoxVisible : state_.sel.rBoxVisible);
  oscilloscope_->findChild<QLabel*>("BufferStart")
      ->setText(QString::fromStdString(state_.sel.buffStartTime));
  oscilloscope_->findChild<QLabel*>("BufferSize")
      ->setText(QString::fromStdString(state_.sel.bufftime));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (closeHandler_ && !closeHandler_()) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace kelvora::ui
