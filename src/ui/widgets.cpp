#include "ui/widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kelvora::ui {

QString arrayName(const char* name, int index) {
  return QString::fromLatin1(name) + "_" + QString::number(index);
}

PictureButton::PictureButton(const QString& name, const QString& icon, const QString& tip,
                             QWidget* parent)
    : QAbstractButton(parent), icon_(":/icons/" + icon + ".svg") {
  setObjectName(name);
  setToolTip(tip);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
}

void PictureButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool down = isDown();
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, down ? QColor(20, 28, 36) : QColor(70, 84, 98));
  g.setColorAt(1, down ? QColor(44, 56, 68) : QColor(34, 42, 52));
  p.setPen(QPen(down ? QColor(90, 200, 130) : QColor(110, 124, 140), 1));
  p.setBrush(g);
  p.drawRoundedRect(r, 4, 4);
  const qreal side = std::min(r.width(), r.height()) * 0.7;
  QRectF iconRect(0, 0, side, side);
  iconRect.moveCenter(r.center() + (down ? QPointF(1, 1) : QPointF(0, 0)));
  if (icon_.isValid()) icon_.render(&p, iconRect);
}

LevelSlider::LevelSlider(const QString& name, int index, int minimum, int maximum, int start,
                         Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), slider_(new QSlider(orientation, this)), index_(index) {
  setObjectName(name);
  setProperty("index", index);
  slider_->setObjectName(name + "_track");
  slider_->setRange(minimum, maximum);
  slider_->setValue(start);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(slider_);
  connect(slider_, &QSlider::valueChanged, this, [this] { emit changed(index_); });
}

void LevelSlider::setMyvalue(const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (ok) slider_->setValue(v);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
  QLabel::mouseReleaseEvent(event);
}

FloatingPanel::FloatingPanel(const Names& names, int left, int top, int width, int height,
                             QWidget* parent)
    : QFrame(parent) {
  setObjectName(names.panel);
  setGeometry(pxRect(left, top, width, height));
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);

  picture_ = new QLabel(this);
  picture_->setObjectName(names.picture);
  picture_->setGeometry(rect());
  picture_->setStyleSheet(
      "background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #2b3a4a, stop:1 #15202b);"
      "border: 1px solid #5b7085;");
  picture_->setCursor(Qt::SizeAllCursor);
  picture_->installEventFilter(this);

  body_ = new QWidget(this);
  body_->setObjectName(QString::fromLatin1(names.panel) + "_body");
  body_->setGeometry(rect().adjusted(px(120), px(420), -px(120), -px(600)));
  body_->setAttribute(Qt::WA_TransparentForMouseEvents, false);

  if (names.title != nullptr && *names.title != '\0') {
    auto* title = new QLabel(QString::fromUtf8(names.title), this);
    title->setObjectName(QString::fromLatin1(names.panel) + "_title");
    title->setStyleSheet("color: #e8eef4; font-weight: bold; background: transparent;");
    title->move(px(180), px(90));
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  close_ = new QPushButton("X", this);
  close_->setObjectName(names.closeButton);
  close_->setGeometry(px(width) - px(255) - px(60), px(60), px(255), px(255));
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName(names.cancelButton);
  cancel_->setGeometry(px(width) - px(1215) - px(120), px(height) - px(375) - px(120), px(1215),
                       px(375));
  for (QPushButton* b : {close_, cancel_}) {
    connect(b, &QPushButton::clicked, this, [this] {
      hide();
      emit closedByButton();
    });
  }
  hide();
}

bool FloatingPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched != picture_) return QFrame::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    dragOffset_ = parentWidget()->mapFromGlobal(e->globalPosition().toPoint()) - pos();
    return true;
  }
  if (event->type() == QEvent::MouseMove) {
    auto* e = static_cast<QMouseEvent*>(event);
    if (e->buttons() != Qt::LeftButton) return true;
    move(parentWidget()->mapFromGlobal(e->globalPosition().toPoint()) - dragOffset_);
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace kelvora::ui
