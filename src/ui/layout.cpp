/*
 * Positions widgets in twips and rescales them. place stores a widget's twips rectangle as a
 * property and sets its pixel geometry from the factor of the nearest TwipsCanvas; setFontTwips
 * does the same for text height. When a canvas's factor changes, setPixelsPerTwip recomputes fonts
 * and geometry from those stored properties. ScaledArea keeps one canvas centred at the largest
 * factor that fits its design size.
 */
#include "ui/layout.h"

#include <QResizeEvent>
#include <algorithm>

#include "core/numeric.h"

namespace kelvora::ui {

namespace {

// Stored on the widget itself so a later rescale can recompute it without the caller.
constexpr const char* kRectProperty = "twipsRect";
constexpr const char* kFontProperty = "fontTwips";

void applyFont(QWidget* w, int twips, double factor) {
  QFont f = w->font();
  // At least one pixel, so a tiny factor never asks for a zero pixel size.
  f.setPixelSize(std::max(1, toPixels(twips, factor)));
  w->setFont(f);
}

// The text height `w` has: its own, or that of the nearest widget above it that has one.
int fontTwipsOf(const QWidget* w) {
  for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
    const QVariant font = p->property(kFontProperty);
    if (font.isValid()) return font.toInt();
  }
  // Falls back to kFontTwips when neither the widget nor any ancestor has a height set.
  return kFontTwips;
}

}  // namespace

int toPixels(double twips, double pixelsPerTwip) {
  // Rounded rather than truncated; for example, 1500 twips at 1/15 pixel per twip give 100 pixels.
  return static_cast<int>(roundToInt64(twips * pixelsPerTwip));
}

QRect toPixels(const TwipsRect& r, double f) {
  return {toPixels(r.left, f), toPixels(r.top, f), toPixels(r.width, f), toPixels(r.height, f)};
}

double fitFactor(QSize pixels, QSize designTwips) {
  // The smaller ratio keeps the whole design visible; 800x600 pixels for 12000x12000 twips gives
  // min(0.0667, 0.05) = 0.05.
  return std::min(static_cast<double>(pixels.width()) / designTwips.width(),
                  static_cast<double>(pixels.height()) / designTwips.height());
}

TwipsCanvas* canvasOf(QWidget* w) {
  for (QWidget* p = w; p != nullptr; p = p->parentWidget())
    if (auto* canvas = qobject_cast<TwipsCanvas*>(p)) return canvas;
  return nullptr;
}

double pixelsPerTwipOf(const QWidget* w) {
  const TwipsCanvas* canvas = canvasOf(const_cast<QWidget*>(w));
  // A widget not under any canvas is measured at the design scale.
  return canvas != nullptr ? canvas->pixelsPerTwip() : kDesignPixelsPerTwip;
}

void place(QWidget* w, const TwipsRect& r) {
  w->setProperty(kRectProperty, QRect(r.left, r.top, r.width, r.height));
  w->setGeometry(toPixels(r, pixelsPerTwipOf(w)));
}

TwipsRect placedRect(const QWidget* w) {
  const QRect r = w->property(kRectProperty).toRect();
  return {r.x(), r.y(), r.width(), r.height()};
}

void setFontTwips(QWidget* w, int twips) {
  w->setProperty(kFontProperty, twips);
  applyFont(w, twips, pixelsPerTwipOf(w));
}

TwipsCanvas::TwipsCanvas(QWidget* parent) : QWidget(parent) {
  setObjectName("canvas");
  applyFont(this, kFontTwips, pixelsPerTwip_);
}

void TwipsCanvas::setPixelsPerTwip(double factor) {
  pixelsPerTwip_ = factor;
  applyFont(this, kFontTwips, factor);
  for (QWidget* w : findChildren<QWidget*>()) {
    // Skips widgets of a nested canvas. The parent test keeps the nested canvas widget itself,
    // whose own canvasOf is itself.
    if (canvasOf(w) != this && canvasOf(w->parentWidget()) != this) continue;  // a nested canvas
    // Every control gets its text height here, not from its parent: under a style sheet a
    // widget keeps the font it was polished with, so a changed parent font would not reach it.
    applyFont(w, fontTwipsOf(w), factor);
    // Only widgets positioned through place carry the rectangle; others keep their geometry.
    if (w->property(kRectProperty).isValid()) w->setGeometry(toPixels(placedRect(w), factor));
  }
  emit rescaled(factor);
}

ScaledArea::ScaledArea(QSize designTwips, QWidget* parent)
    : QWidget(parent), designTwips_(designTwips), canvas_(new TwipsCanvas(this)) {
  canvas_->setGeometry(
      toPixels({0, 0, designTwips.width(), designTwips.height()}, kDesignPixelsPerTwip));
}

void ScaledArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const double f = fitFactor(size(), designTwips_);
  // With the example above, f = 0.05 gives a 600x600 canvas, centred at x = (800 - 600) / 2 = 100.
  const QSize inner(toPixels(designTwips_.width(), f), toPixels(designTwips_.height(), f));
  canvas_->setGeometry(
      QRect(QPoint((width() - inner.width()) / 2, (height() - inner.height()) / 2), inner));
  canvas_->setPixelsPerTwip(f);
}

}  // namespace kelvora::ui
