#pragma once
// Conversions the scope's word and time arithmetic shares. Any view state must give defined
// results: a view scrolled far past the end, or a field set by hand, must not overflow an int64
// conversion, so doubles are pinned into range first.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/numeric.h"

namespace kelvora::scope::detail {

// The largest word index or time the scope computes with: 2^62 leaves room to add an offset to
// it without overflow.
inline constexpr std::int64_t kWordLimit = std::int64_t{1} << 62;

// NaN as 0 and magnitudes limited to kWordLimit.
inline double pinned(double x) {
  constexpr auto kLimit = static_cast<double>(kWordLimit);
  return std::isnan(x) ? 0.0 : std::clamp(x, -kLimit, kLimit);
}

inline std::int64_t floorToInt64(double x) {
  return static_cast<std::int64_t>(std::floor(pinned(x)));
}

inline std::int64_t roundPinned(double x) {
  return roundToInt64(pinned(x));
}

// Integer division rounding down, for b > 0.
inline std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

}  // namespace kelvora::scope::detail
