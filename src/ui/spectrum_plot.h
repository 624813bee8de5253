#pragma once
// The two drawings of the spectrum window: the spectrum's traces over a dB grid, and the
// waterfall's rows of colour, both on a log or linear frequency axis.

#include <QImage>
#include <QWidget>
#include <vector>

#include "analysis/spectrum.h"

namespace kelvora::ui {

// Where a frequency falls across a width of `width` pixels, 20 Hz (log) or 0 Hz (linear) at the
// left and `nyquist` at the right; and back.
double frequencyX(double hz, double nyquist, int width, bool log);
double xFrequency(double x, double nyquist, int width, bool log);

// The colour of a level on the waterfall: black at -120 dBFS and below, through blue, green and
// yellow, to white at 0 dBFS.
QRgb levelColour(double db);

class SpectrumPlot : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kFloorDb = -140;
  explicit SpectrumPlot(QWidget* parent);
  void setSpectrum(const analysis::Spectrum* spectrum, bool log);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const analysis::Spectrum* spectrum_ = nullptr;
  bool log_ = true;
};

class WaterfallStrip : public QWidget {
  Q_OBJECT
 public:
  explicit WaterfallStrip(QWidget* parent);
  // Starts afresh with `rows` rows of the given width, all black.
  void reset(int rows, int width);
  // Draws `spectrum` (the louder channel at each pixel) as the row `row`, or, with row -1, scrolls
  // the strip up by one and draws it as the bottom row.
  void setRow(int row, const analysis::Spectrum& spectrum, bool log);
  const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

}  // namespace kelvora::ui
