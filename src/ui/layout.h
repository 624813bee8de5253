#pragma once
// Layout in twips. Every window is designed in twips (1/1440 inch, 15 a pixel at the design
// size); a `TwipsCanvas` turns them into pixels with one factor, so a window that grows scales
// its whole layout and keeps its proportions. Builders place controls with `place()` and never
// hold pixel geometry of their own.
//
// The pattern of src/ui: one file per window, frame or panel. A top-level window owns a canvas
// (`ScaledArea` for the main window, a fixed-size canvas for a tool window such as
// `EditControlBox`); a frame or panel is a widget placed on it; its controls come from tables of
// `Placement` rows. Each connects its controls to the commands through `Commands` and has one
// function that shows the state; none holds a rule of a command.

#include <QRect>
#include <QWidget>

#include "scope/frame.h"

namespace kelvora::ui {

// The main window's design size and the width of its three frames.
inline constexpr int kDesignWidthTwips = 15240;
inline constexpr int kDesignHeightTwips = 11010;
inline constexpr int kFrameWidthTwips = 15015;
// One channel view of the scope, as the scope draws it.
inline constexpr int kScopeViewWidthTwips = static_cast<int>(scope::kViewWidth);
inline constexpr int kScopeViewHeightTwips = static_cast<int>(scope::kViewHeight);
// Twips a pixel at the design size (96 dots per inch).
inline constexpr double kDesignTwipsPerPixel = 15;
inline constexpr double kDesignPixelsPerTwip = 1 / kDesignTwipsPerPixel;
// Text height of the controls: 9 pt (a point is 20 twips).
inline constexpr int kFontTwips = 180;

struct TwipsRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// A layout table row: a control's objectName and its place in its parent.
struct Placement {
  const char* name;
  TwipsRect rect;
};

// Twips to pixels at `pixelsPerTwip`; each value rounds on its own.
int toPixels(double twips, double pixelsPerTwip);
QRect toPixels(const TwipsRect& r, double pixelsPerTwip);
// Twips to pixels at the design size.
inline int px(int twips) {
  return toPixels(twips, kDesignPixelsPerTwip);
}
inline QRect pxRect(int left, int top, int width, int height) {
  return toPixels(TwipsRect{left, top, width, height}, kDesignPixelsPerTwip);
}
// The factor that fits `designTwips` into `pixels` with its aspect kept.
double fitFactor(QSize pixels, QSize designTwips);

// Places `w` at `r` within its parent and keeps `r`, so the canvas can place it again when the
// factor changes. The factor is that of the nearest canvas above `w` (the design factor if none).
void place(QWidget* w, const TwipsRect& r);
// Gives `w` its own text height in twips, scaled like its geometry.
void setFontTwips(QWidget* w, int twips);
// Where `place()` last put `w`; a widget never placed gives an empty rectangle.
TwipsRect placedRect(const QWidget* w);
// The factor in force for `w`.
double pixelsPerTwipOf(const QWidget* w);
class TwipsCanvas;
// The nearest canvas at or above `w`, if any.
TwipsCanvas* canvasOf(QWidget* w);

// A surface whose children are laid out in twips.
class TwipsCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit TwipsCanvas(QWidget* parent = nullptr);
  double pixelsPerTwip() const { return pixelsPerTwip_; }
  // Places every placed descendant and scales every font for the new factor.
  void setPixelsPerTwip(double factor);
  QPointF toTwips(QPointF pixels) const { return pixels / pixelsPerTwip_; }

 signals:
  void rescaled(double pixelsPerTwip);

 private:
  double pixelsPerTwip_ = kDesignPixelsPerTwip;
};

// A window's central area: holds a canvas of `designTwips`, scaled to fit and centred; the rest
// is background.
class ScaledArea : public QWidget {
  Q_OBJECT
 public:
  ScaledArea(QSize designTwips, QWidget* parent = nullptr);
  TwipsCanvas* canvas() const { return canvas_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QSize designTwips_;
  TwipsCanvas* canvas_;
};

}  // namespace kelvora::ui
