#pragma once
// One channel view of the scope: a black trace area of the size ui/layout.h gives
// (kScopeViewWidthTwips x kScopeViewHeightTwips) with its dashed centre line, the segment lines,
// the red play cursor and the inverting selection box, which leaves the trace visible under it.

#include <QColor>
#include <QFrame>
#include <QLine>
#include <QVector>

#include "ui/layout.h"

namespace kelvora::ui {

class ScopeView : public QFrame {
  Q_OBJECT
 public:
  static constexpr QColor kTraceColour{76, 255, 138};
  static constexpr QColor kCentreLineColour{150, 170, 200};

  // `name` is Frame2 or Frame3, `box` LBox or RBox, `cursor` ScopeCursor_0 or ScopeCursor_1.
  ScopeView(const char* name, const char* box, const char* cursor, const QString& tip,
            QWidget* parent);

  // Segment lines in twips of this view.
  void setLines(QVector<QLine> lines);
  const QVector<QLine>& lines() const { return lines_; }
  // The selection box, in twips: left and width; visible or not.
  void setBox(double left, double width, bool visible);
  QWidget* box() const { return box_; }
  // The play cursor's x in twips.
  void setCursorX(double x);
  QWidget* cursor() const { return cursor_; }

  // Pixel positions of this view in twips, by the window's current scale.
  QPointF toTwips(QPointF pixels) const;
  QPointF toPixels(QPointF twips) const;

 signals:
  void pressed(Qt::MouseButton button, QPointF twips);
  void moved(Qt::MouseButtons buttons, QPointF twips);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeChildren();

  QVector<QLine> lines_;
  QWidget* box_;
  QWidget* cursor_;
  double boxLeft_ = 0, boxWidth_ = 50, cursorX_ = 0;
};

}  // namespace kelvora::ui
