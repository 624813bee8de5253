/*
 * Builds the undo window with a fixed light palette, the Undo and Redo buttons, the Enable Undo
 * check box and a note, and runs one visit at a time. visit sets both captions and the check box
 * from the state, shows the window, then serves the event loop until the window is hidden, and
 * only then calls finishUndoWindow. Each button calls its document press function and then closes
 * the window. closeEvent passes every close to closeUndoWindow before the visit returns.
 */
#include "ui/undo_form.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPalette>

#include "document/undo.h"

namespace kelvora::ui {

UndoForm::UndoForm(AppState& state, QWidget* parent)
    : ToolWindow(kSize, Qt::Tool | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint, parent),
      state_(state) {
  setObjectName("UndoForm");
  setWindowTitle("");
  setFocusPolicy(Qt::StrongFocus);
  // A light window of its own: pale yellow, dark text, light controls, whatever the main
  // window's look.
  QPalette light = palette();
  const QColor text(0x10, 0x10, 0x10);
  light.setColor(QPalette::Window, QColor(0xff, 0xff, 0xc0));
  light.setColor(QPalette::WindowText, text);
  light.setColor(QPalette::Base, Qt::white);
  light.setColor(QPalette::Text, text);
  light.setColor(QPalette::Button, QColor(0xe8, 0xe8, 0xe0));
  light.setColor(QPalette::ButtonText, text);
  light.setColor(QPalette::Light, Qt::white);
  light.setColor(QPalette::Midlight, QColor(0xf0, 0xf0, 0xe8));
  light.setColor(QPalette::Mid, QColor(0xa0, 0xa0, 0x98));
  light.setColor(QPalette::Dark, QColor(0x60, 0x60, 0x58));
  // Set on the window, so its children inherit these colours.
  setPalette(light);
  TwipsCanvas* canvas = this->canvas();
  // Without autofill the canvas would not paint the pale yellow Window colour.
  canvas->setAutoFillBackground(true);

  auto* heading = addLabel(canvas, "UndoLab", "Undo", {0, 60, 3840, 480});
  heading->setAlignment(Qt::AlignCenter);
  QFont f = heading->font();
  f.setBold(true);
  f.setItalic(true);
  heading->setFont(f);
  setFontTwips(heading, 360);

  button_ =
      addButton(canvas, "UndoBut", QString::fromLatin1(document::kCantUndo), {720, 600, 2400, 420});
  connect(button_, &QPushButton::clicked, this, [this] {
    document::pressUndoButton(state_);
    // The press comes before close, so closeEvent and finishUndoWindow see the button's effect.
    close();
  });
  redo_ = addButton(canvas, "RedoBut", QString::fromLatin1(document::kCantRedo),
                    {720, 1080, 2400, 420});
  connect(redo_, &QPushButton::clicked, this, [this] {
    document::pressRedoButton(state_);
    close();
  });

  // This replaces the keys ToolWindow installed with a set where Enter also clicks Undo.
  setWindowKeys(this, button_);

  enabled_ = addCheckBox(canvas, "EnabledCheck", "Enable Undo", {1080, 1560, 2400, 300});
  enabled_->setChecked(true);
  connect(enabled_, &QCheckBox::toggled, this,
          [this](bool checked) { state_.undo.enableUndoChecked = checked; });

  auto* note =
      addLabel(canvas, "Label1",
               "Some Operations can't be undone. Disabling Undo wil result in faster performance.",
               {240, 1900, 3360, 660});
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
}

bool UndoForm::visit(platform::Services& services) {
  // A call made while the visit's loop is already waiting only raises the window, so no second
  // loop is nested.
  if (isVisible()) {
    raise();
    activateWindow();
    return false;
  }
  button_->setText(QString::fromStdString(document::openUndoWindow(state_)));
  redo_->setText(QString::fromStdString(document::redoCaption(state_)));
  enabled_->setChecked(state_.undo.enableUndoChecked);
  show();
  raise();
  activateWindow();
  while (isVisible()) services.loop.waitForEvents();
  document::finishUndoWindow(state_, services);
  return true;
}

void UndoForm::closeEvent(QCloseEvent* event) {
  document::closeUndoWindow(state_);
  QWidget::closeEvent(event);
}

}  // namespace kelvora::ui
