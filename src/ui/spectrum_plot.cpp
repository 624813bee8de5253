/*
 * Maps frequencies to pixel columns on a linear or log axis, maps levels to waterfall colours, and
 * paints the spectrum traces and the waterfall rows. SpectrumPlot keeps a pointer to a Spectrum
 * given by setSpectrum and redraws from it on every paint: a dB grid, frequency ticks, then one
 * polyline per channel. WaterfallStrip owns a QImage that reset sizes and blanks, and setRow
 * writes one row of colours into it, either at a given row or at the bottom after scrolling. Both
 * use xFrequency to decide which bins fall under each pixel column.
 */
#include "ui/spectrum_plot.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

#include "ui/spectrum_form.h"

namespace kelvora::ui {

namespace {

// Left edge of the log axis; it is capped at half the Nyquist frequency so that nyquist / low is
// at least 2 and its log stays positive.
constexpr double kLogLowHz = 20;

}  // namespace

// Linear example: 11025 Hz with Nyquist 22050 across 400 px gives x = 200. Log example: Nyquist
// 20000, width 300, low 20 puts 632.5 Hz (20·√1000) at x = 150. Anything below low lands at x = 0.
// A zero Nyquist or width returns 0 rather than dividing by zero.
double frequencyX(double hz, double nyquist, int width, bool log) {
  if (nyquist <= 0 || width <= 0) return 0;
  if (!log) return hz / nyquist * width;
  const double low = std::min(kLogLowHz, nyquist / 2);
  return std::log(std::max(hz, low) / low) / std::log(nyquist / low) * width;
}

// This is the inverse of frequencyX. On the log axis x = 0 gives low and x = width gives nyquist.
double xFrequency(double x, double nyquist, int width, bool log) {
  if (nyquist <= 0 || width <= 0) return 0;
  if (!log) return x / width * nyquist;
  const double low = std::min(kLogLowHz, nyquist / 2);
  return low * std::pow(nyquist / low, x / width);
}

QRgb levelColour(double db) {
  // t runs from 0 at -120 dB to 1 at 0 dB, and `at` picks one of four segments between the stops.
  // For example, -75 dB gives t = 0.375 and at = 1.5, so i = 1 and f = 0.5, mixing blue and green
  // into (30, 120, 145).
  const double t = std::clamp((db + 120) / 120, 0.0, 1.0);
  // Black, blue, green, yellow, white at equal steps.
  static constexpr int kStops[5][3] = {
      {0, 0, 0}, {20, 40, 200}, {40, 200, 90}, {240, 230, 40}, {255, 255, 255}};
  const double at = t * 4;
  // At t = 1, `at` is 4. Capping i at 3 with f = 1 gives the white stop instead of reading past
  // the table.
  const int i = std::min(3, static_cast<int>(at));
  const double f = at - i;
  auto mix = [&](int c) {
    return static_cast<int>(std::lround(kStops[i][c] + (kStops[i + 1][c] - kStops[i][c]) * f));
  };
  return qRgb(mix(0), mix(1), mix(2));
}

SpectrumPlot::SpectrumPlot(QWidget* parent) : QWidget(parent) {
  setObjectName("SpectrumPlot");
  // Every paint fills the whole rect first, so Qt need not clear the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void SpectrumPlot::setSpectrum(const analysis::Spectrum* spectrum, bool log) {
  // Only the pointer is kept, so the Spectrum must stay alive for as long as this plot may
  // repaint.
  spectrum_ = spectrum;
  log_ = log;
  update();
}

void SpectrumPlot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  const int w = width(), h = height();
  // 0 dB maps to the top and kFloorDb to the bottom row. With h = 141, -70 dB gives y = 70.
  auto yOf = [&](double db) { return (std::clamp(db, kFloorDb, 0.0) / kFloorDb) * (h - 1); };
  p.setPen(QColor(60, 70, 80));
  p.setFont(QFont(font().family(), 7));
  for (double db = 0; db >= kFloorDb; db -= 20) {
    const double y = yOf(db);
    p.drawLine(QPointF(0, y), QPointF(w, y));
    p.drawText(QPointF(2, y + 10), QString::number(db));
  }
  // The grid is drawn even when there is no spectrum.
  if (spectrum_ == nullptr || spectrum_->power.empty()) return;
  const double nyquist = spectrum_->sampleRate / 2;
  const double ticks[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000};
  for (double hz : ticks) {
    // The ticks are in ascending order, so the first one at or past Nyquist ends the loop.
    if (hz >= nyquist) break;
    // On the linear axis only 5k, 10k, 20k and 50k are drawn, because the low ticks would crowd
    // together at the left.
    if (!log_ && static_cast<int>(hz) % 5000 != 0 && hz < 5000) continue;
    const double x = frequencyX(hz, nyquist, w, log_);
    p.drawLine(QPointF(x, 0), QPointF(x, h));
    p.drawText(QPointF(x + 2, h - 3),
               hz >= 1000 ? QString("%1k").arg(hz / 1000) : QString::number(hz));
  }
  p.setRenderHint(QPainter::Antialiasing);
  const double binHz = spectrum_->binHz();
  for (std::size_t ch = 0; ch < spectrum_->power.size(); ++ch) {
    const auto& power = spectrum_->power[ch];
    // The loudest bin under each pixel column.
    QPolygonF trace;
    // Starting at bin 1 means the DC bin is never drawn. k carries over between columns, so each
    // bin is read once.
    std::size_t k = 1;
    for (int x = 0; x < w && k < power.size(); ++x) {
      const double upTo = xFrequency(x + 1, nyquist, w, log_);
      double best = 0;
      bool any = false;
      // Every bin below the column's right edge belongs to this column.
      while (k < power.size() && static_cast<double>(k) * binHz < upTo) {
        best = std::max(best, power[k++]);
        any = true;
      }
      // A column narrower than a bin, which is common at low frequencies on the log axis, takes
      // the next bin so that the trace has no gaps.
      if (!any) best = power[std::min(k, power.size() - 1)];
      trace << QPointF(x, yOf(analysis::powerDb(best)));
    }
    p.setPen(QPen(SpectrumForm::channelColour(static_cast<int>(ch)), 1.2));
    p.drawPolyline(trace);
  }
}

WaterfallStrip::WaterfallStrip(QWidget* parent) : QWidget(parent) {
  setObjectName("SpectrumWaterfall");
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void WaterfallStrip::reset(int rows, int width) {
  if (image_.height() != rows || image_.width() != width)
    image_ = QImage(std::max(width, 1), std::max(rows, 1), QImage::Format_RGB32);
  image_.fill(Qt::black);
  update();
}

void WaterfallStrip::setRow(int row, const analysis::Spectrum& spectrum, bool log) {
  // Nothing is drawn before reset or for an empty spectrum.
  if (image_.isNull() || spectrum.power.empty()) return;
  const int w = image_.width();
  if (row < 0) {
    // Scroll up one row in place.
    const auto bytes = static_cast<std::size_t>(image_.bytesPerLine());
    // Copying rows in ascending order reads each row before it is overwritten. The top row is
    // dropped.
    for (int y = 1; y < image_.height(); ++y)
      std::copy_n(image_.constScanLine(y), bytes, image_.scanLine(y - 1));
    row = image_.height() - 1;
  }
  if (row >= image_.height()) return;
  auto* line = reinterpret_cast<QRgb*>(image_.scanLine(row));
  const double nyquist = spectrum.sampleRate / 2;
  const double binHz = spectrum.binHz();
  const std::size_t bins = spectrum.bins();
  for (int x = 0; x < w; ++x) {
    const double from = xFrequency(x, nyquist, w, log), to = xFrequency(x + 1, nyquist, w, log);
    // Each column spans at least one bin, from floor(from/binHz) to floor(to/binHz), capped at the
    // last bin. For example, with 10 Hz bins a column covering 95–112 Hz reads bins 9 to 11,
    // taking the loudest value across all channels.
    auto k = static_cast<std::size_t>(std::max(0.0, std::floor(from / binHz)));
    const auto last =
        std::min(bins - 1, std::max(k, static_cast<std::size_t>(std::floor(to / binHz))));
    double best = 0;
    for (; k <= last; ++k)
      for (const auto& p : spectrum.power) best = std::max(best, p[k]);
    line[x] = levelColour(analysis::powerDb(best));
  }
  update();
}

void WaterfallStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (image_.isNull()) {
    p.fillRect(rect(), Qt::black);
    return;
  }
  // The image is stretched over the widget, so rows scale with its height.
  p.drawImage(rect(), image_);
}

}  // namespace kelvora::ui
