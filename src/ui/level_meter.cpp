/*
 * Turns linear peaks into dB readings and draws them. LevelMeter stamps each pair of peaks with
 * its own elapsed-time clock and feeds one MeterChannel per side; paintEvent maps each channel's
 * level and hold onto the widget's height. feed and reset both schedule a repaint.
 */
#include "ui/level_meter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kelvora::ui {

double peakDb(float peak) {
  // The negated test sends zero, negative and NaN peaks to the floor. Example: 0.5 gives about
  // -6.02 dB, and 0.0005 gives about -66 dB, which is raised to -60.
  if (!(peak > 0)) return MeterChannel::kFloorDb;
  return std::max(MeterChannel::kFloorDb, 20 * std::log10(static_cast<double>(peak)));
}

void MeterChannel::feed(float peak, double nowMs) {
  const double db = peakDb(peak);
  // Nothing falls on the first feed, and a clock that went back counts as no time. Example: 250 ms
  // since the last feed lets the level fall 0.25 × 24 = 6 dB.
  const double fall = fed_ ? std::max(0.0, nowMs - lastMs_) / 1000 * kFallDbPerSecond : 0;
  fed_ = true;
  lastMs_ = nowMs;
  level_ = std::max(db, std::max(kFloorDb, level_ - fall));
  if (db >= hold_) {
    hold_ = db;
    heldAt_ = nowMs;
  } else if (nowMs - heldAt_ > kHoldMs) {
    hold_ = std::max({db, level_, hold_ - fall});
  }
}

void MeterChannel::reset() {
  *this = MeterChannel();
}

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent) {
  setObjectName("LevelMeter");
  setToolTip("Peak level (dBFS)");
  clock_.start();
}

void LevelMeter::feed(float left, float right) {
  const auto now = static_cast<double>(clock_.elapsed());
  channels_[0].feed(left, now);
  channels_[1].feed(right, now);
  update();
}

void LevelMeter::reset() {
  for (MeterChannel& c : channels_) c.reset();
  update();
}

void LevelMeter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(12, 16, 20));
  const int gap = 2;
  const int barWidth = std::max(1, (width() - 3 * gap) / 2);
  const auto heightOf = [this](double db) {
    const double share = (db - MeterChannel::kFloorDb) / -MeterChannel::kFloorDb;
    return static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * height()));
  };
  for (int c = 0; c < 2; ++c) {
    const int x = gap + c * (barWidth + gap);
    const double level = channels_[c].levelDb();
    const int h = heightOf(level);
    // Green while there is headroom, amber above -6 dBFS, red at full scale.
    const QColor colour = level >= -0.1 ? QColor(220, 60, 50)
                          : level >= -6 ? QColor(230, 180, 60)
                                        : QColor(90, 200, 130);
    p.fillRect(x, height() - h, barWidth, h, colour);
    const int hold = height() - heightOf(channels_[c].holdDb());
    p.fillRect(x, std::clamp(hold, 0, height() - 2), barWidth, 2, QColor(230, 236, 240));
  }
}

}  // namespace kelvora::ui
