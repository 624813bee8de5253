#pragma once
// The peak level meters beside the Timer: left and right in dBFS, each with a peak hold, fed
// with the peaks of the sound being played or recorded.

#include <QElapsedTimer>
#include <QWidget>
#include <array>

namespace kelvora::ui {

// One channel's reading. Each look brings the peak since the last one: the level jumps up to a
// louder peak and falls back by kFallDbPerSecond; the hold keeps the highest peak for kHoldMs,
// then falls the same way. Times are in milliseconds from any fixed start.
class MeterChannel {
 public:
  static constexpr double kFloorDb = -60;
  static constexpr double kFallDbPerSecond = 24;
  static constexpr double kHoldMs = 1500;

  // `peak` is linear, 1 = full scale.
  void feed(float peak, double nowMs);
  void reset();
  double levelDb() const { return level_; }
  double holdDb() const { return hold_; }

 private:
  double level_ = kFloorDb;
  double hold_ = kFloorDb;
  double heldAt_ = 0;
  double lastMs_ = 0;
  bool fed_ = false;
};

// dBFS of a linear peak, kFloorDb for silence.
double peakDb(float peak);

// Two vertical bars, left and right, from MeterChannel::kFloorDb at the bottom to 0 dBFS at the
// top, with a line at each hold.
class LevelMeter : public QWidget {
  Q_OBJECT
 public:
  explicit LevelMeter(QWidget* parent = nullptr);

  // The peaks since the last look (linear).
  void feed(float left, float right);
  // Back to silence, as when play stops.
  void reset();
  double levelDb(int channel) const { return channels_[channel].levelDb(); }
  double holdDb(int channel) const { return channels_[channel].holdDb(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::array<MeterChannel, 2> channels_;
  QElapsedTimer clock_;
};

}  // namespace kelvora::ui
