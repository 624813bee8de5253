#include "platform/sound/output_tap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace kelvora::platform {

namespace {
constexpr float kFullScale16 = 1.0f / 32768;
}

void OutputTap::store(std::size_t frame, float left, float right) {
  const std::size_t i = 2 * (frame % kRingFrames);
  ring_[i].store(left, std::memory_order_relaxed);
  ring_[i + 1].store(right, std::memory_order_relaxed);
}

void OutputTap::raisePeaks(float left, float right) {
  const float values[2] = {left, right};
  for (std::size_t c = 0; c < 2; ++c) {
    // NaN and negative values never pass the comparison, so the maximum stays a plain level.
    if (!(values[c] > 0)) continue;
    const auto bits = std::bit_cast<std::uint32_t>(values[c]);
    std::uint32_t seen = peakBits_[c].load(std::memory_order_relaxed);
    while (seen < bits &&
           !peakBits_[c].compare_exchange_weak(seen, bits, std::memory_order_relaxed)) {
    }
  }
}

void OutputTap::publish(const float* in, std::size_t frames) {
  const std::uint64_t start = written_.load(std::memory_order_relaxed);
  // The frames about to be overwritten are claimed first, so a reader copying them can tell.
  // An acquire-release exchange rather than a store and a fence (ThreadSanitizer does not model
  // fences): the ring's stores below cannot move before the claim.
  claimed_.exchange(start + frames, std::memory_order_acq_rel);
  float peakLeft = 0, peakRight = 0;
  for (std::size_t k = 0; k < frames; ++k) {
    const float left = in[2 * k], right = in[2 * k + 1];
    peakLeft = std::max(peakLeft, std::fabs(left));
    peakRight = std::max(peakRight, std::fabs(right));
    store(start + k, left, right);
  }
  written_.store(start + frames, std::memory_order_release);
  raisePeaks(peakLeft, peakRight);
}

void OutputTap::publish(const std::int16_t* in, std::size_t frames, int channels) {
  const std::size_t step = channels == 2 ? 2 : 1;
  const std::uint64_t start = written_.load(std::memory_order_relaxed);
  claimed_.exchange(start + frames, std::memory_order_acq_rel);
  float peakLeft = 0, peakRight = 0;
  for (std::size_t k = 0; k < frames; ++k) {
    const float left = in[step * k] * kFullScale16;
    const float right = in[step * k + step - 1] * kFullScale16;
    peakLeft = std::max(peakLeft, std::fabs(left));
    peakRight = std::max(peakRight, std::fabs(right));
    store(start + k, left, right);
  }
  written_.store(start + frames, std::memory_order_release);
  raisePeaks(peakLeft, peakRight);
}

OutputTap::Peaks OutputTap::takePeaks() {
  Peaks p;
  p.left = std::bit_cast<float>(peakBits_[0].exchange(0, std::memory_order_relaxed));
  p.right = std::bit_cast<float>(peakBits_[1].exchange(0, std::memory_order_relaxed));
  return p;
}

std::size_t OutputTap::latestFrames(float* out, std::size_t frames) const {
  const std::uint64_t end = written_.load(std::memory_order_acquire);
  const std::uint64_t n = std::min<std::uint64_t>({frames, kRingFrames, end});
  const std::uint64_t begin = end - n;
  for (std::uint64_t k = begin; k < end; ++k) {
    const std::size_t i = 2 * (k % kRingFrames);
    out[2 * (k - begin)] = ring_[i].load(std::memory_order_relaxed);
    out[2 * (k - begin) + 1] = ring_[i + 1].load(std::memory_order_relaxed);
  }
  // Frames the publisher claimed while they were copied may have been overwritten: the oldest
  // ones go, the rest move to the front.
  // An acquire-release read (a no-op addition) rather than a fence and a load: the copies above
  // cannot move after it, and it reads the newest claim.
  const std::uint64_t claimed = claimed_.fetch_add(0, std::memory_order_acq_rel);
  const std::uint64_t firstIntact = claimed > kRingFrames ? claimed - kRingFrames : 0;
  const std::uint64_t lost = firstIntact > begin ? std::min(firstIntact - begin, n) : 0;
  if (lost > 0 && lost < n)
    std::memmove(out, out + 2 * lost, static_cast<std::size_t>(2 * (n - lost)) * sizeof(float));
  return static_cast<std::size_t>(n - lost);
}

}  // namespace kelvora::platform
