#pragma once
// A tap on a stream of sound blocks: the thread that makes the sound (the mixer's audio thread,
// or a capture thread) publishes each block it renders or captures, and one reader on the
// user-interface thread takes the peak of each channel since its last look and copies the newest
// frames of the sound (level meters, a live spectrum).
//
// Threads: one publisher and one reader. Neither side locks or allocates: the frames go into a
// ring of atomic samples, the peaks into atomic maxima. A reader that falls behind by more than
// the ring misses what was overwritten; the publisher never waits for it.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/peaks.h"

namespace kelvora::platform {

class OutputTap {
 public:
  // Stereo frames the ring keeps; the most latestFrames() hands out.
  static constexpr std::size_t kRingFrames = 16384;

  using Peaks = platform::Peaks;

  // Publisher only. `frames` interleaved stereo floats, full scale at ±1.
  void publish(const float* interleavedStereo, std::size_t frames);
  // Publisher only. `frames` interleaved 16-bit frames of one or two channels; a mono sample
  // counts for both sides.
  void publish(const std::int16_t* interleaved, std::size_t frames, int channels);

  // Reader only. The peaks since the previous call (0 when nothing was published meanwhile).
  Peaks takePeaks();
  // Reader only. Copies the newest `frames` stereo frames, oldest first, into
  // `interleavedStereo` (2 × `frames` floats) and returns how many it copied: fewer when less has
  // been published, or when more than kRingFrames are asked for.
  std::size_t latestFrames(float* interleavedStereo, std::size_t frames) const;
  // Frames published since the tap was made.
  std::uint64_t publishedFrames() const { return written_.load(std::memory_order_acquire); }

 private:
  void store(std::size_t frame, float left, float right);
  void raisePeaks(float left, float right);

  std::array<std::atomic<float>, 2 * kRingFrames> ring_{};
  // Frames written so far; frame k sits at ring index (k mod kRingFrames).
  std::atomic<std::uint64_t> written_{0};
  // The end of the block being written: set before its frames go into the ring.
  mutable std::atomic<std::uint64_t> claimed_{0};  // the reader reads it by an RMW
  // Bit patterns of non-negative floats order as the floats do, so the maxima are kept as
  // integers and raised by compare-and-swap.
  std::array<std::atomic<std::uint32_t>, 2> peakBits_{};
};

}  // namespace kelvora::platform
