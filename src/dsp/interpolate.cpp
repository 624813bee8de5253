#include "dsp/interpolate.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/numeric.h"
#include "document/whole_document.h"

namespace kelvora::dsp {

namespace {

constexpr std::int64_t kBlockPairs = 8192;  // pairs between two looks at the clock

// Limits the step between two words to 32767 either way.
inline int limited(int d) {
  return d < -32767 ? -32767 : d > 32767 ? 32767 : d;
}

// Writes `n` output pairs. `quads` holds, for output pair p, the input pair before its position
// and the pair after it (left, right, left, right), and `frac` how far between them it lies. The
// loop carries nothing from pair to pair, so it vectorises; both channels are written out, as an
// inner loop of two keeps the compiler from it.
KELVORA_AVX2_CLONE void blendPairs(const std::int16_t* __restrict quads,
                                   const float* __restrict frac, std::int16_t* __restrict out,
                                   std::int64_t n) {
  for (std::int64_t p = 0; p < n; ++p) {
    const std::int16_t* q = quads + 4 * p;
    const int a0 = q[0];
    const int a1 = q[1];
    const double d0 = roundHalfEvenInline(frac[p] * static_cast<float>(q[2] - a0));
    const double d1 = roundHalfEvenInline(frac[p] * static_cast<float>(q[3] - a1));
    out[2 * p] = static_cast<std::int16_t>(a0 + limited(static_cast<int>(d0)));
    out[2 * p + 1] = static_cast<std::int16_t>(a1 + limited(static_cast<int>(d1)));
  }
}

}  // namespace

std::int64_t interpolatePairs(std::span<const std::int16_t> in, std::int64_t lastWord, float step,
                              std::span<std::int16_t> out, platform::PacedYield& pace) {
  if (!(step > 0.0f)) return 0;
  // The loop reads words j..j+3; never past the input, whatever lastWord says.
  lastWord = std::min<std::int64_t>(lastWord, static_cast<std::int64_t>(in.size()) - 1);
  const double stop = static_cast<double>(lastWord) - 4.0 * static_cast<double>(step) - 4.0;
  const auto outWords = static_cast<std::int64_t>(out.size());
  // The position adds up pair by pair; a block's positions are found first, in that one serial
  // pass, and its pairs then blended together.
  std::vector<std::int16_t> quads(4 * kBlockPairs);
  std::vector<float> frac(kBlockPairs);
  double pos = 0;
  std::int64_t j = 0;
  std::int64_t k = 0;
  bool more = true;
  while (more) {
    std::int64_t n = 0;
    for (; n < kBlockPairs; ++n) {
      if (!(stop > static_cast<double>(j) && k + 2 * n + 1 < outWords)) {
        more = false;
        break;
      }
      // pos never goes below 0, so truncation is the floor, without a call.
      const auto i = static_cast<std::int64_t>(pos);
      j = 2 * i;
      if (j + 3 > lastWord) {
        more = false;
        break;
      }
      std::memcpy(&quads[static_cast<std::size_t>(4 * n)], &in[static_cast<std::size_t>(j)],
                  4 * sizeof(std::int16_t));
      frac[static_cast<std::size_t>(n)] = static_cast<float>(pos - static_cast<double>(i));
      pos += static_cast<double>(step);
    }
    blendPairs(quads.data(), frac.data(), out.data() + k, n);
    k += 2 * n;
    if (n == kBlockPairs) pace();
  }
  return k;
}

std::int64_t interpolateMono(std::span<const std::int16_t> in, std::int64_t lastWord, float step,
                             std::span<std::int16_t> out, platform::PacedYield& pace) {
  if (!(step > 0.0f)) return 0;
  lastWord = std::min<std::int64_t>(lastWord, static_cast<std::int64_t>(in.size()) - 1);
  const double stop = static_cast<double>(lastWord) - 2.0 * static_cast<double>(step) - 2.0;
  const auto outWords = static_cast<std::int64_t>(out.size());
  double pos = 0;
  std::int64_t j = 0;
  std::int64_t k = 0;
  while (k < outWords && stop > static_cast<double>(j)) {
    j = static_cast<std::int64_t>(pos);
    if (j + 1 > lastWord) break;
    const int a = in[static_cast<std::size_t>(j)];
    const float frac = static_cast<float>(pos - static_cast<double>(j));
    const double d =
        roundHalfEvenInline(frac * static_cast<float>(in[static_cast<std::size_t>(j + 1)] - a));
    out[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(a + limited(static_cast<int>(d)));
    ++k;
    pos += static_cast<double>(step);
    if (k % kBlockPairs == 0) pace();
  }
  return k;
}

}  // namespace kelvora::dsp
