#include "dsp/interpolate.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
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

// One output pair from the input pairs at words j..j+3, `frac` of the way from the first to the
// second.
inline void blendPair(const std::int16_t* q, float frac, std::int16_t* out) {
  const int a0 = q[0];
  const int a1 = q[1];
  const double d0 = roundHalfEvenInline(frac * static_cast<float>(q[2] - a0));
  const double d1 = roundHalfEvenInline(frac * static_cast<float>(q[3] - a1));
  out[0] = static_cast<std::int16_t>(a0 + limited(static_cast<int>(d0)));
  out[1] = static_cast<std::int16_t>(a1 + limited(static_cast<int>(d1)));
}

// A block's pairs, field by field, so that each step runs over whole arrays.
struct PairBlock {
  explicit PairBlock(std::int64_t n)
      : index(static_cast<std::size_t>(n)),
        frac(static_cast<std::size_t>(n)),
        frame(static_cast<std::size_t>(n)),
        next(static_cast<std::size_t>(n)) {}
  std::vector<std::int32_t> index;        // the input frame before the position
  std::vector<float> frac;                // how far past it
  std::vector<std::int32_t> frame, next;  // that frame and the next, left word low
};

// Positions and fractions of pairs first .. first + n - 1, pair p at p × step (frames below
// 2^31).
KELVORA_AVX2_CLONE void positions(double step, std::int64_t first, std::int32_t n,
                                  std::int32_t* __restrict index, float* __restrict frac) {
  // first × step + p × step is first + p steps exactly (see kExactPairs), and p counts in 32
  // bits, which converts to double in vector registers.
  const double base = static_cast<double>(first) * step;
  for (std::int32_t p = 0; p < n; ++p) {
    const double pos = base + static_cast<double>(p) * step;
    // pos never goes below 0, so truncation is the floor, without a call.
    const auto i = static_cast<std::int32_t>(pos);
    index[p] = i;
    frac[p] = static_cast<float>(pos - static_cast<double>(i));
  }
}

// The rounded step toward the next sample, limited: the float product rounds to a whole number
// in float as it would in double (it lies well inside ±2^22), ties to even.
inline int stepTowards(float frac, int rise) {
  constexpr float kShift = 12582912.0f;  // 1.5 x 2^23
  const float d = (frac * static_cast<float>(rise) + kShift) - kShift;
  return limited(static_cast<int>(d));
}

KELVORA_AVX2_CLONE void blendBlock(std::int64_t n, const PairBlock& b,
                                   std::int16_t* __restrict to) {
  const float* __restrict frac = b.frac.data();
  const std::int32_t* __restrict frame = b.frame.data();
  const std::int32_t* __restrict next = b.next.data();
  static_assert(std::endian::native == std::endian::little, "frames are copied as words");
  for (std::int64_t p = 0; p < n; ++p) {
    const int left = static_cast<std::int16_t>(frame[p]);
    const int right = frame[p] >> 16;
    const int nextLeft = static_cast<std::int16_t>(next[p]);
    const int nextRight = next[p] >> 16;
    const auto l = static_cast<std::uint16_t>(left + stepTowards(frac[p], nextLeft - left));
    const auto r = static_cast<std::uint16_t>(right + stepTowards(frac[p], nextRight - right));
    const std::uint32_t frame = l | static_cast<std::uint32_t>(r) << 16;
    std::memcpy(to + 2 * p, &frame, sizeof frame);
  }
}

// Writes the output pairs first .. first + n - 1 into out, pair p at position p × step. The
// caller has checked that every pair's input words are there. Only the fetch of the input words
// goes pair by pair; the positions and the blend run over the block and vectorise.
void blendRun(const std::int16_t* in, double step, std::int64_t first, std::int64_t n,
              std::int16_t* out, PairBlock& b) {
  positions(step, first, static_cast<std::int32_t>(n), b.index.data(), b.frac.data());
  for (std::size_t p = 0; p < static_cast<std::size_t>(n); ++p) {
    const std::int16_t* q = in + 2 * static_cast<std::int64_t>(b.index[p]);
    std::memcpy(&b.frame[p], q, sizeof(std::int32_t));
    std::memcpy(&b.next[p], q + 2, sizeof(std::int32_t));
  }
  blendBlock(n, b, out);
}

// The number of pairs whose positions are exact products n × step: step is a float, 24
// significant bits, so below this count every product and every running sum of steps is a
// multiple of step's last bit under 2^53, exact, and the two agree.
constexpr std::int64_t kExactPairs = std::int64_t{1} << 29;

// Which pairs the resampler writes. Pair n is written when the previous pair's word lies before
// the stop, the output has room, and its four input words are there; positions only grow, so
// when a pair passes, every earlier one does.
class PairRule {
 public:
  PairRule(std::int64_t lastWord, float step, std::int64_t outWords)
      : lastWord_(lastWord),
        step_(static_cast<double>(step)),
        stop_(static_cast<double>(lastWord) - 4.0 * static_cast<double>(step) - 4.0),
        outWords_(outWords) {}

  double step() const { return step_; }
  // The word index of pair n's first input word (n below kExactPairs).
  std::int64_t wordOf(std::int64_t n) const {
    return 2 * static_cast<std::int64_t>(static_cast<double>(n) * step_);
  }
  bool writes(std::int64_t n) const {
    return n < kExactPairs && lastWord_ < (std::int64_t{1} << 31) &&
           stop_ > static_cast<double>(n == 0 ? 0 : wordOf(n - 1)) && 2 * n + 1 < outWords_ &&
           wordOf(n) + 3 <= lastWord_;
  }
  // The number of pairs written, when it stays below kExactPairs.
  std::optional<std::int64_t> count() const {
    if (lastWord_ >= (std::int64_t{1} << 31)) return std::nullopt;
    std::int64_t low = 0;                                          // writes(low - 1)
    std::int64_t high = std::min(outWords_ / 2 + 1, kExactPairs);  // beyond the last that may
    if (writes(high - 1)) return std::nullopt;
    while (low < high) {
      const std::int64_t mid = low + (high - low) / 2;
      if (writes(mid))
        low = mid + 1;
      else
        high = mid;
    }
    return low;
  }
  // The serial loop as first written, from pair n on: returns the pairs written in all.
  std::int64_t finish(const std::int16_t* in, std::int64_t n, std::int16_t* out) const {
    double pos = static_cast<double>(n) * step_;
    std::int64_t j = n == 0 ? 0 : wordOf(n - 1);
    for (; stop_ > static_cast<double>(j) && 2 * n + 1 < outWords_; ++n) {
      const auto i = static_cast<std::int64_t>(pos);
      j = 2 * i;
      if (j + 3 > lastWord_) break;
      blendPair(in + j, static_cast<float>(pos - static_cast<double>(i)), out + 2 * n);
      pos += step_;
    }
    return n;
  }

 private:
  std::int64_t lastWord_;
  double step_;
  double stop_;
  std::int64_t outWords_;
};

}  // namespace

std::int64_t interpolatePairs(std::span<const std::int16_t> in, std::int64_t lastWord, float step,
                              std::span<std::int16_t> out, platform::PacedYield& pace) {
  if (!(step > 0.0f)) return 0;
  // The loop reads words j..j+3; never past the input, whatever lastWord says.
  lastWord = std::min<std::int64_t>(lastWord, static_cast<std::int64_t>(in.size()) - 1);
  const PairRule rule(lastWord, step, static_cast<std::int64_t>(out.size()));
  std::int64_t n = 0;
  PairBlock block(kBlockPairs);
  while (rule.writes(n + kBlockPairs - 1)) {
    blendRun(in.data(), rule.step(), n, kBlockPairs, out.data() + 2 * n, block);
    n += kBlockPairs;
    pace();
  }
  return 2 * rule.finish(in.data(), n, out.data());
}

std::optional<std::int64_t> interpolatePairsInPlace(std::span<std::int16_t> words,
                                                    std::int64_t lastWord, float step,
                                                    std::int64_t outWords,
                                                    platform::PacedYield& pace) {
  if (!(step > 0.0f)) return 0;
  lastWord = std::min<std::int64_t>(lastWord, static_cast<std::int64_t>(words.size()) - 1);
  outWords = std::min<std::int64_t>(outWords, static_cast<std::int64_t>(words.size()));
  const PairRule rule(lastWord, step, outWords);
  const std::optional<std::int64_t> count = rule.count();
  if (!count) return std::nullopt;
  PairBlock block(kBlockPairs);
  std::int16_t* w = words.data();
  // A block's input frames are fetched before any of its pairs is written. Reading forward at
  // a step of 1 or more, pair n reads frames n and later and writes frame n: the frames written
  // so far lie before every frame still to be read. Below 1, pair n reads frames up to n, so
  // going backward the frames written so far lie after them.
  if (step >= 1.0f) {
    for (std::int64_t n = 0; n < *count; n += kBlockPairs) {
      const std::int64_t m = std::min(kBlockPairs, *count - n);
      blendRun(w, rule.step(), n, m, w + 2 * n, block);
      if (m == kBlockPairs) pace();
    }
  } else {
    for (std::int64_t end = *count; end > 0; end -= kBlockPairs) {
      const std::int64_t n = std::max<std::int64_t>(0, end - kBlockPairs);
      blendRun(w, rule.step(), n, end - n, w + 2 * n, block);
      if (end - n == kBlockPairs) pace();
    }
  }
  return 2 * *count;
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
