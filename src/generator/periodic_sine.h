#pragma once
// sin(π × F × i / R) for a constant F, taken from one period of values computed with an exactly
// reduced argument.
//
// The words a channel writes come from the library's sine of the argument as the classic formula
// evaluates it: (π × F) × i / R in doubles, which grows to millions of radians over a long
// document and carries that many radians' rounding. For F = a / 2^k (every float is such a
// fraction) and a whole R, F × i / R is a fraction whose remainder modulo 2 repeats over the
// channel's frames with a period of R × 2^k / gcd(a, R × 2^k) frames. One period of sines of
// that remainder, each a small argument the library evaluates within an ulp, then serves every
// later frame; bound(i) says how far the classic value at word i may lie from the table's, so a
// caller takes the table's value where that distance cannot change the word and evaluates the
// classic formula where it can.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kelvora::generator {

class PeriodicSine {
 public:
  // Periods longer than this many frames are not tabulated.
  static constexpr std::int64_t kMaxPeriod = 1 << 16;

  // The table for the channel whose first word is `start` (0 left, 1 right), or nothing when F is
  // not positive, R is not a whole positive number, or the period is longer than `maxPeriod`.
  // `pi` is the value of π the classic formula uses.
  static std::optional<PeriodicSine> make(double pi, float frequency, double rate,
                                          std::int64_t start, std::int64_t maxPeriod = kMaxPeriod);

  std::int64_t period() const { return static_cast<std::int64_t>(values_.size()); }
  // sin(π × ρ) where ρ is F × i / R modulo 2, for i = start + 2 × frame, frame modulo the period.
  double value(std::int64_t residue) const { return values_[static_cast<std::size_t>(residue)]; }
  // The largest distance between value(frame mod period) and the library's sine of the classic
  // argument at every word up to i.
  double bound(std::int64_t i) const;

 private:
  PeriodicSine(std::vector<double> values, double scale, double rate, double perRadian)
      : values_(std::move(values)), scale_(scale), rate_(rate), perRadian_(perRadian) {}

  std::vector<double> values_;
  double scale_;  // π × F, for the size of the classic argument
  double rate_;
  double perRadian_;  // the error bound per radian of the classic argument
};

}  // namespace kelvora::generator
