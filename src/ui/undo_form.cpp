#include "ui/undo_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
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
  canvas_->setAttribute(Qt::WA_StyledBackground);
  canvas_->setObjectName("UndoPicture");
  // Pale yellow with dark text, whatever the look of the main window.
  canvas_->setStyleSheet(
      "#UndoPicture { background: #ffffc0; }"
      "QLabel, QCheckBox { color: #101010; background: transparent; }");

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
