#include "dsp/interpolate.h"

#include <algorithm>
#include <cmath>

#include "core/numeric.h"
#include "dsp/whole_document.h"

namespace kelvora::dsp {

std::int64_t interpolatePairs(std::span<const std::int16_t> in, std::int64_t lastWord, float step,
                              std::span<std::int16_t> out, platform::PacedYield& pace) {
  if (!(step > 0.0f)) return 0;
  // The loop reads words j..j+3; never past the input, whatever lastWord says.
  lastWord = std::min<std::int64_t>(lastWord, static_cast<std::int64_t>(in.size()) - 1);
  const double stop = static_cast<double>(lastWord) - 4.0 * static_cast<double>(step) - 4.0;
  const auto outWords = static_cast<std::int64_t>(out.size());
  constexpr int kBlock = 8192;  // pairs between two looks at the clock
  double pos = 0;
  std::int64_t j = 0;
  std::int64_t k = 0;
  int untilPace = kBlock;
  while (stop > static_cast<double>(j) && k + 1 < outWords) {
    // pos never goes below 0, so truncation is the floor, without a call.
    const auto i = static_cast<std::int64_t>(pos);
    const auto frac = static_cast<float>(pos - static_cast<double>(i));
    j = 2 * i;
    if (j + 3 > lastWord) break;
    for (int c = 0; c < 2; ++c) {
      const int a = in[static_cast<std::size_t>(j + c)];
      const int b = in[static_cast<std::size_t>(j + 2 + c)];
      const float product = frac * static_cast<float>(b - a);
      const double d = std::clamp(roundHalfEvenInline(product), -32767.0, 32767.0);
      out[static_cast<std::size_t>(k + c)] = static_cast<std::int16_t>(a + static_cast<int>(d));
    }
    k += 2;
    pos += static_cast<double>(step);
    if (--untilPace == 0) {
      untilPace = kBlock;
      pace();
    }
  }
  return k;
}

}  // namespace kelvora::dsp
