#include "ui/scope_view.h"

#include <QMouseEvent>
#include <QPainter>

namespace kelvora::ui {

namespace {

// Inverts whatever lies beneath it, so the trace shows through the marked region.
class InvertingBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(rect(), QColor(0x38, 0x58, 0x88));
  }
};

}  // namespace

ScopeView::ScopeView(const char* name, const char* box, const char* cursor, const QString& tip,
                     QWidget* parent)
    : QFrame(parent) {
  setObjectName(name);
  setToolTip(tip);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  setPalette(pal);
  setFrameShape(QFrame::Box);
  box_ = new InvertingBox(this);
  box_->setObjectName(box);
  box_->setAttribute(Qt::WA_TransparentForMouseEvents);
  box_->hide();
  cursor_ = new QWidget(this);
  cursor_->setObjectName(cursor);
  cursor_->setAttribute(Qt::WA_TransparentForMouseEvents);
  cursor_->setStyleSheet("background: #ff2020;");
  placeChildren();
}

QPointF ScopeView::toTwips(QPointF p) const {
  return {p.x() * kWidthTwips / std::max(1, width()), p.y() * kHeightTwips / std::max(1, height())};
}

QPointF ScopeView::toPixels(QPointF t) const {
  return {t.x() * width() / kWidthTwips, t.y() * height() / kHeightTwips};
}

void ScopeView::setLines(QVector<QLine> lines) {
  lines_ = std::move(lines);
  update();
}

void ScopeView::setBox(double left, double width, bool visible) {
  boxLeft_ = left;
  boxWidth_ = width;
  placeChildren();
  box_->setVisible(visible);
}

void ScopeView::setCursorX(double x) {
  cursorX_ = x;
  placeChildren();
}

void ScopeView::placeChildren() {
  const QPointF a = toPixels({boxLeft_, 0});
  const QPointF b = toPixels({boxLeft_ + boxWidth_, kHeightTwips});
  box_->setGeometry(QRectF(a, b).toAlignedRect());
  const int cx = static_cast<int>(toPixels({cursorX_, 0}).x());
  cursor_->setGeometry(cx, static_cast<int>(toPixels({0, 120}).y()), 2,
                       static_cast<int>(toPixels({0, 2130}).y()));
}

void ScopeView::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  placeChildren();
}

void ScopeView::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  const double sx = static_cast<double>(width()) / kWidthTwips;
  const double sy = static_cast<double>(height()) / kHeightTwips;
  QPen centre(QColor(60, 110, 80), 1, Qt::DashLine);
  p.setPen(centre);
  p.drawLine(QPointF(120 * sx, 1200 * sy), QPointF(11040 * sx, 1200 * sy));
  p.setPen(QPen(QColor(76, 255, 138), 1));
  for (const QLine& l : lines_) {
    const QPointF a(l.x1() * sx, l.y1() * sy), b(l.x2() * sx, l.y2() * sy);
    if (a == b)
      p.drawPoint(a);
    else
      p.drawLine(a, b);
  }
}

void ScopeView::mousePressEvent(QMouseEvent* event) {
  emit pressed(event->button(), toTwips(event->position()));
}

void ScopeView::mouseMoveEvent(QMouseEvent* event) {
  emit moved(event->buttons(), toTwips(event->position()));
}

}  // namespace kelvora::ui
