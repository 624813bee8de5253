#include "ui/undo_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include "edit/undo.h"
#include "ui/widgets.h"

namespace kelvora::ui {

UndoForm::UndoForm(AppState& state, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      state_(state),
      canvas_(new TwipsCanvas(this)) {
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
  setPalette(light);
  canvas_->setAutoFillBackground(true);

  auto* heading = addLabel(canvas_, "UndoLab", "Undo", {0, 90, 3840, 540});
  heading->setAlignment(Qt::AlignCenter);
  QFont f = heading->font();
  f.setBold(true);
  f.setItalic(true);
  heading->setFont(f);
  setFontTwips(heading, 360);

  button_ = new QPushButton(QString::fromLatin1(edit::kCantUndo), canvas_);
  button_->setObjectName("UndoBut");
  place(button_, {720, 720, 2400, 450});
  connect(button_, &QPushButton::clicked, this, [this] {
    edit::pressUndoButton(state_);
    close();
  });

  enabled_ = new QCheckBox("Enable Undo", canvas_);
  enabled_->setObjectName("EnabledCheck");
  enabled_->setChecked(true);
  place(enabled_, {1080, 1320, 2400, 300});
  connect(enabled_, &QCheckBox::toggled, this,
          [this](bool checked) { state_.undo.enableUndoChecked = checked; });

  auto* note =
      addLabel(canvas_, "Label1",
               "Some Operations can't be undone. Disabling Undo wil result in faster performance.",
               {240, 1740, 3360, 720});
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  setPixelsPerTwip(kDesignPixelsPerTwip);
}

void UndoForm::showVisit(const QString& caption) {
  button_->setText(caption);
  enabled_->setChecked(state_.undo.enableUndoChecked);
  show();
  raise();
  activateWindow();
}

void UndoForm::setPixelsPerTwip(double factor) {
  const QRect r = toPixels(kSize, factor);
  setFixedSize(r.size());
  canvas_->setGeometry(r);
  canvas_->setPixelsPerTwip(factor);
}

void UndoForm::closeEvent(QCloseEvent* event) {
  edit::closeUndoWindow(state_);
  QWidget::closeEvent(event);
}

void UndoForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace kelvora::ui
