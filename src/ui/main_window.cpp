#include "ui/main_window.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

#include "audio/player.h"
#include "edit/engine.h"
#include "edit/palette.h"
#include "edit/undo.h"
#include "fileio/commands.h"
#include "scope/render.h"
#include "ui/control_panel.h"
#include "ui/edit_control_box.h"
#include "ui/effects_bar.h"
#include "ui/note_panel.h"
#include "ui/oscilloscope_frame.h"
#include "ui/panels.h"
#include "ui/playlist_panel.h"
#include "ui/undo_form.h"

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
  resize(px(kDesignWidthTwips), px(kDesignHeightTwips));
  TwipsCanvas* canvas = area_->canvas();

  const Commands commands{state_,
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
  oscilloscope_ = new OscilloscopeFrame(commands, canvas);
  controlPanel_ = new ControlPanel(commands, player_, generatorFields_, canvas);
  effectsBar_ = new EffectsBar(canvas);
  // Inside the oscilloscope frame, at its top right, clear of its border.
  auto* help = new QPushButton("?", oscilloscope_);
  help->setObjectName("HelpBut");
  place(help, {kFrameWidthTwips - 375 - 60, 180, 375, 300});

  panels_ = std::make_unique<Panels>(canvas);
  buildNotePanel((*panels_)["Music"], generatorFields_, [this](int side, const QString& text) {
    findChild<QLineEdit*>(arrayName("FreqDisplay", side))->setText(text);
  });
  buildPlaylistPanel((*panels_)["Playlistframe"]);
  connect(effectsBar_, &EffectsBar::panelRequested, this, &MainWindow::showPanel);

  editPalette_ = new EditControlBox(state_.sel, canvas, this);
  connect(canvas, &TwipsCanvas::rescaled, editPalette_, &EditControlBox::setPixelsPerTwip);
  connect(oscilloscope_, &OscilloscopeFrame::handOffRequested, this, &MainWindow::handOff);
  undoForm_ = new UndoForm(state_, this);
  connect(canvas, &TwipsCanvas::rescaled, undoForm_, &UndoForm::setPixelsPerTwip);
  connect(effectsBar_, &EffectsBar::undoRequested, this, &MainWindow::showUndoWindow);

  // A view that moved, a new document and a stop all leave the old cursor pixel meaningless.
  auto homeCursor = [this] {
    state_.playback.cursorX = 0;
    refresh();
  };
  connect(oscilloscope_, &OscilloscopeFrame::viewChanged, this, homeCursor);
  connect(controlPanel_, &ControlPanel::playPositionReset, this, homeCursor);
  // Commands that change the document stop play through this hook; the timer follows.
  if (player_ != nullptr) services_.stopPlayback = [this] { controlPanel_->stopPlayback(); };

  closeHandler_ = [this] {
    fileio::saveChangesPrompt(state_, services_);
    return !state_.doc.closeCancelled;
  };
  refresh();
}

MainWindow::~MainWindow() = default;

FloatingPanel* MainWindow::panel(const QString& name) const {
  return (*panels_)[name];
}

TwipsCanvas* MainWindow::canvas() const {
  return area_->canvas();
}

void MainWindow::showPanel(const QString& name) {
  panels_->show(name);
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
  edit::undo(state_, services_);
  redrawScope();
}

void MainWindow::showUndoWindow() {
  if (undoForm_->isVisible()) {
    undoForm_->raise();
    undoForm_->activateWindow();
    return;
  }
  const QRect r = undoForm_->frameGeometry();
  undoForm_->move(frameGeometry().center() - QPoint(r.width() / 2, r.height() / 2));
  undoForm_->showVisit(QString::fromStdString(edit::openUndoWindow(state_)));
  while (undoForm_->isVisible()) services_.loop.waitForEvents();
  edit::finishUndoWindow(state_, services_);
  redrawScope();
}

void MainWindow::refresh() {
  showState(false);
}

void MainWindow::showState(bool scopeBoxes) {
  setWindowTitle(QString::fromStdString(state_.texts.caption));
  controlPanel_->showState(state_);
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
  event->accept();
}

}  // namespace kelvora::ui
