#include "ui/edit_control_box.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace kelvora::ui {

EditControlBox::EditControlBox(Selection& sel, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      sel_(sel),
      canvas_(new TwipsCanvas(this)) {
  setObjectName("EditControlBox");
  setWindowTitle("Edit");
  setPixelsPerTwip(kDesignPixelsPerTwip);
}

void EditControlBox::setPixelsPerTwip(double factor) {
  const QRect r = toPixels(kSize, factor);
  setFixedSize(r.size());
  canvas_->setGeometry(r);
  canvas_->setPixelsPerTwip(factor);
}

void EditControlBox::closeEvent(QCloseEvent* event) {
  sel_.editCommand = "quit";
  QWidget::closeEvent(event);
}

void EditControlBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace kelvora::ui
