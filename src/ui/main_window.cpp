#include "ui/main_window.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>

#include "audio/player.h"
#include "core/numeric.h"
#include "document/undo.h"
#include "edit/engine.h"
#include "edit/palette.h"
#include "fileio/commands.h"
#include "fileio/importer.h"
#include "platform/sound/output_tap.h"
#include "scope/render.h"
#include "ui/amp_panel.h"
#include "ui/cipher_panel.h"
#include "ui/control_panel.h"
#include "ui/conversion_panel.h"
#include "ui/echo_panel.h"
#include "ui/edit_control_box.h"
#include "ui/effects_bar.h"
#include "ui/frm_about.h"
#include "ui/fx_form.h"
#include "ui/input_gate.h"
#include "ui/mixer_window.h"
#include "ui/note_panel.h"
#include "ui/oscilloscope_frame.h"
#include "ui/panels.h"
#include "ui/playlist_panel.h"
#include "ui/prop_form.h"
#include "ui/rec_panel.h"
#include "ui/shortcuts.h"
#include "ui/spectrum_form.h"
#include "ui/stretch_box.h"
#include "ui/undo_form.h"
#include "ui/window_places.h"

namespace kelvora::ui {

MainWindow::MainWindow(AppState& state, platform::Services& services, audio::Player* player,
                       QWidget* parent)
    : QMainWindow(parent), state_(state), services_(services), player_(player) {
  setObjectName("Form1");
  setWindowTitle("Kelvora");
  setWindowIcon(QIcon(":/icons/kelvora.svg"));
  area_ = new ScaledArea(QSize(kDesignWidthTwips, kDesignHeightTwips), this);
  area_->setObjectName("central");
  area_->setAttribute(Qt::WA_StyledBackground);
  area_->setStyleSheet(
      "#central { background: black; }"
      "QGroupBox { color: #c8d4e0; border: 1px solid #3c4a58; margin-top: 0.6em; }"
      "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"
      "QLabel { color: #c8d4e0; }"
      "QCheckBox { color: #c8d4e0; }");
  setCentralWidget(area_);
  // The smallest window whose texts are all whole; a wider or taller one keeps the aspect and
  // centres the layout.
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  resize(px(kDesignWidthTwips), px(kDesignHeightTwips));
  setAcceptDrops(true);
  TwipsCanvas* canvas = area_->canvas();

  const Commands commands = this->commands();
  oscilloscope_ = new OscilloscopeFrame(commands, canvas);
  controlPanel_ = new ControlPanel(commands, player_, generatorFields_, canvas);
  effectsBar_ = new EffectsBar(canvas);
  connect(oscilloscope_, &OscilloscopeFrame::helpRequested, this, &MainWindow::showHelp);
  connect(oscilloscope_, &OscilloscopeFrame::spectrumRequested, this, &MainWindow::showSpectrum);

  panels_ = std::make_unique<Panels>(canvas);
  buildNotePanel((*panels_)["Music"], generatorFields_, [this](int side, const QString& text) {
    findChild<QLineEdit*>(arrayName("FreqDisplay", side))->setText(text);
  });
  conversionPanel_ = new ConversionPanel((*panels_)["ConversionFrame"], commands);
  echoPanel_ = new EchoPanel((*panels_)["EchoWin"], commands);
  playlistPanel_ = new PlaylistPanel((*panels_)["Playlistframe"], commands, player_,
                                     [this] { controlPanel_->syncTimer(); });
  connect(effectsBar_, &EffectsBar::panelRequested, this, &MainWindow::showPanel);
  ampPanel_ = new AmpPanel((*panels_)["AmpWin"], commands);
  stretchBox_ = new StretchBox((*panels_)["StretchBox"], commands);
  cipherPanel_ = new CipherPanel((*panels_)["Frame6"], commands, controlPanel_->random());
  connect(effectsBar_->findChild<PictureButton*>("Extract"), &QAbstractButton::released, this,
          &MainWindow::stretch);
  connect(effectsBar_->findChild<PictureButton*>("Prop"), &QAbstractButton::released, this,
          &MainWindow::showProperties);

  editPalette_ = new EditControlBox(state_.sel, canvas, this);
  connect(oscilloscope_, &OscilloscopeFrame::handOffRequested, this, &MainWindow::handOff);
  undoForm_ = new UndoForm(state_, this);
  connect(effectsBar_, &EffectsBar::undoRequested, this, &MainWindow::showUndoWindow);
  mixerTracks_ = std::make_unique<mixer::Tracks>();
  mixer_ = new MixerWindow(commands, *mixerTracks_, this);
  connect(effectsBar_->findChild<PictureButton*>("Mix"), &QAbstractButton::released, this,
          &MainWindow::showMixer);
  fxForm_ = new FxForm(
      state_, services_, player_,
      [this] {
        controlPanel_->syncTimer();
        refresh();
      },
      this);
  // The tool windows scale with the main window; those it opens (not the palette, which the
  // hand-off places) open over it.
  spectrumForm_ = new SpectrumForm(state_, services_.loop, this);
  // While a play buffer sounds the spectrum window follows what the device plays.
  if (platform::OutputTap* tap = player_ != nullptr ? player_->outputTap() : nullptr)
    spectrumForm_->setLiveSource(
        {[tap](float* out, std::size_t frames) { return tap->latestFrames(out, frames); },
         [this] { return player_->sounding(); },
         [this] { return static_cast<double>(player_->outputRate()); }});
  for (ToolWindow* w :
       std::initializer_list<ToolWindow*>{editPalette_, undoForm_, mixer_, fxForm_, spectrumForm_})
    connect(canvas, &TwipsCanvas::rescaled, w, &ToolWindow::setPixelsPerTwip);
  places_ = new WindowPlaces(this);
  for (QWidget* w : std::initializer_list<QWidget*>{undoForm_, mixer_, fxForm_, spectrumForm_})
    places_->adopt(w);

  // A view that moved, a new document and a stop all leave the old cursor pixel meaningless.
  auto homeCursor = [this] {
    state_.playback.cursorX = 0;
    refresh();
  };
  connect(oscilloscope_, &OscilloscopeFrame::viewChanged, this, homeCursor);
  connect(controlPanel_, &ControlPanel::playPositionReset, this, homeCursor);
  // Commands that change the document stop play through this hook; the timer follows.
  if (player_ != nullptr) services_.stopPlayback = [this] { controlPanel_->stopPlayback(); };

  addShortcuts(
      this, [this](const char* name) { return control(name); },
      [this](const std::string& word) {
        if (word == "playstop") {
          clickButton(control(state_.playback.timerOn ? "StopPlay" : "Play"));
        } else if (word == "undo") {
          showUndoWindow();  // as the Undo button does
        } else if (word == "redo") {
          redoNext();
        } else if (word == "openforediting") {
          controlPanel_->openForEditing();
        } else if (word == "spectrum") {
          showSpectrum();
        } else {
          runEditWord(word);
        }
      });
  // While a command works (its wait panel up) the window repaints but takes no input, so no
  // button, key or palette starts a second command inside the first. The gate reads the state
  // alone: it still sees events while the window's own parts are being destroyed.
  new InputGate([&state = state_] { return state.waitPanelVisible; }, this);
  closeHandler_ = [this] {
    fileio::saveChangesPrompt(state_, services_);
    return !state_.doc.closeCancelled;
  };
  refresh();
}

MainWindow::~MainWindow() = default;

QWidget* MainWindow::control(const char* name) const {
  // The frames and the palette in turn, so that a panel's control of the same name is not taken.
  for (QWidget* holder :
       std::initializer_list<QWidget*>{controlPanel_, effectsBar_, oscilloscope_, editPalette_}) {
    if (auto* w = holder->findChild<QWidget*>(name)) return w;
  }
  return nullptr;
}

FloatingPanel* MainWindow::panel(const QString& name) const {
  return (*panels_)[name];
}

TwipsCanvas* MainWindow::canvas() const {
  return area_->canvas();
}

PropForm* MainWindow::showProperties() {
  if (propForm_ == nullptr) {
    propForm_ = new PropForm(state_, this);
    places_->adopt(propForm_);
    connect(propForm_, &PropForm::applied, this, &MainWindow::refresh);
  }
  propForm_->showProperties();
  return propForm_;
}

// What a frame or panel needs to run its commands and show their result.
Commands MainWindow::commands() {
  return Commands{state_,
                  services_,
                  scope_,
                  [this](const std::function<void()>& command) {
                    command();
                    redrawScope();
                  },
                  [this](const std::function<void()>& command) {
                    command();
                    showState(true);
                  },
                  [this] { refresh(); }};
}

SpectrumForm* MainWindow::showSpectrum() {
  spectrumForm_->open();
  return spectrumForm_;
}

FrmAbout* MainWindow::showHelp() {
  if (help_ == nullptr) {
    help_ = new FrmAbout(helpFile_, this);
    places_->adopt(help_);
  }
  help_->show();
  help_->raise();
  return help_;
}

void MainWindow::setRecorder(audio::Recorder* recorder) {
  if (recorder == nullptr || recPanel_ != nullptr) return;
  controlPanel_->setRecorder(recorder);
  const Commands commands = this->commands();
  recPanel_ = new RecPanel((*panels_)["RecFrame"], commands, *recorder, [this] {
    controlPanel_->syncTimer();
    redrawScope();
  });
  connect(controlPanel_, &ControlPanel::recordRequested, this, [this] { showPanel("RecFrame"); });
}

void MainWindow::showPanel(const QString& name) {
  if (name == "FXform") {
    fxForm_->open();
    return;
  }
  if (name == "ConversionFrame") conversionPanel_->open();
  panels_->show(name);
}

void MainWindow::openPlaylist(const std::string& path) {
  showPanel("Playlistframe");
  playlistPanel_->openFromCommandLine(path);
}

namespace {

// What a dropped file opens as, by its kind.
enum class DropKind { None, Playlist, Document };

DropKind dropKind(const std::string& path) {
  const std::string kind = fileKindOf(path);
  if (kind == "plf") return DropKind::Playlist;
  if (isSampleKind(kind) || isMediaKind(kind) || fileio::isImportKind(kind))
    return DropKind::Document;
  return DropKind::None;
}

// The first local file among those dragged that the window opens; empty when there is none.
std::string droppedFile(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls()) return {};
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile()) continue;
    std::string path = url.toLocalFile().toStdString();
    if (dropKind(path) != DropKind::None) return path;
  }
  return {};
}

}  // namespace

bool MainWindow::openDropped(const std::string& path, Qt::KeyboardModifiers modifiers) {
  switch (dropKind(path)) {
    case DropKind::None:
      return false;
    case DropKind::Playlist:
      openPlaylist(path);
      return true;
    case DropKind::Document:
      // With Shift held the file is opened for editing, as Ctrl+Shift+O would open it.
      if (modifiers.testFlag(Qt::ShiftModifier))
        controlPanel_->openForEditing(path);
      else
        controlPanel_->openDocument(path);
      return true;
  }
  return false;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!droppedFile(event->mimeData()).empty()) event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (!droppedFile(event->mimeData()).empty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const std::string path = droppedFile(event->mimeData());
  // Nothing starts while a command works (the wait panel up), as for every other input.
  if (path.empty() || state_.waitPanelVisible) return;
  event->acceptProposedAction();
  // The open (and its questions) runs once the drop has returned, so the program the file came
  // from is not held waiting for it.
  QTimer::singleShot(
      0, this, [this, path, modifiers = event->modifiers()] { openDropped(path, modifiers); });
}

void MainWindow::handOff(scope::View view, QPointF t) {
  const bool waiting = state_.sel.paletteWaiting;
  edit::handOffToPalette(state_, services_, *editPalette_, view, t.x(), t.y());
  // A press while the palette waits only moved it; the waiting hand-off redraws after its word.
  if (waiting) {
    showState(true);
    return;
  }
  redrawScope();
}

void MainWindow::runEditWord(const std::string& word) {
  if (state_.sel.paletteWaiting) return;
  // The region as a right press on the marked view would hand it off.
  const bool right = !state_.sel.lBoxVisible && state_.sel.rBoxVisible;
  scope::handOff(state_, right ? scope::View::Right : scope::View::Left, 0, 0);
  state_.sel.editCommand = word;
  edit::runEditCommand(state_, services_);
  redrawScope();
}

void MainWindow::undoLast() {
  document::undo(state_, services_);
  redrawScope();
}

void MainWindow::redoNext() {
  document::redo(state_, services_);
  redrawScope();
}

void MainWindow::showUndoWindow() {
  if (undoForm_->visit(services_)) redrawScope();
}

void MainWindow::showMixer() {
  mixer_->visit();
}

void MainWindow::stretch() {
  stretchBox_->run();
}

void MainWindow::refresh() {
  showState(false);
}

void MainWindow::showState(bool scopeBoxes) {
  setWindowTitle(QString::fromStdString(windowCaption(state_)));
  controlPanel_->showState(state_);
  if (recPanel_ != nullptr) recPanel_->showState();
  if (conversionPanel_ != nullptr) conversionPanel_->showState();
  if (echoPanel_ != nullptr) echoPanel_->showState();
  effectsBar_->showTexts(state_.texts);
  effectsBar_->showUndoTooltip(state_.undo.undoTooltip);
  oscilloscope_->setCopySize(state_.texts.copySize);
  oscilloscope_->setCursorX(state_.playback.cursorX);
  oscilloscope_->showScope(scope_.frame, state_.sel, scopeBoxes);
  oscilloscope_->setWaitPanelVisible(state_.waitPanelVisible);
}

void MainWindow::redrawScope() {
  scope::redraw(state_, scope_);
  showState(true);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (closeHandler_ && !closeHandler_()) {
    event->ignore();
    return;
  }
  // A palette or undo window still waiting would keep its caller looping: closing them ends
  // each wait the way the user's close would.
  if (editPalette_->isVisible()) editPalette_->close();
  if (undoForm_->isVisible()) undoForm_->close();
  if (mixer_->isVisible()) mixer_->close();
  event->accept();
}

}  // namespace kelvora::ui
