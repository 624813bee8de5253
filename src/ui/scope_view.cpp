#include "ui/scope_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "scope/frame.h"
#include "ui/layout.h"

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
  return p / pixelsPerTwipOf(this);
}

QPointF ScopeView::toPixels(QPointF t) const {
  return t * pixelsPerTwipOf(this);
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
  const QPointF b = toPixels({boxLeft_ + boxWidth_, kScopeViewHeightTwips});
  // Rounded outwards, then kept to the view: what lies beyond it is not drawn anyway.
  box_->setGeometry(QRectF(a, b).toAlignedRect() & rect());
  const int cx = static_cast<int>(toPixels({cursorX_, 0}).x());
  cursor_->setGeometry(cx, static_cast<int>(toPixels({0, 120}).y()),
                       std::max(2, static_cast<int>(toPixels({30, 0}).x())),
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
  const double f = pixelsPerTwipOf(this);
  const qreal pen = std::max(1.0, std::round(f * kDesignTwipsPerPixel));
  p.setPen(QPen(kTraceColour, pen));
  for (const QLine& l : lines_) {
    const QPointF a = QPointF(l.p1()) * f, b = QPointF(l.p2()) * f;
    if (a == b)
      p.drawPoint(a);
    else
      p.drawLine(a, b);
  }
  // Over the trace, in a colour of its own, so that envelope bars never hide it.
  QPen centre(kCentreLineColour, pen, Qt::CustomDashLine);
  centre.setDashPattern({3, 3});
  p.setPen(centre);
  p.drawLine(QPointF(scope::kCentreLineLeft, scope::kCentreY) * f,
             QPointF(scope::kCentreLineRight, scope::kCentreY) * f);
}

void ScopeView::mousePressEvent(QMouseEvent* event) {
  emit pressed(event->button(), toTwips(event->position()));
}

void ScopeView::mouseMoveEvent(QMouseEvent* event) {
  emit moved(event->buttons(), toTwips(event->position()));
}

}  // namespace kelvora::ui
