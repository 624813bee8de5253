/*
 * Captures 16-bit sound through a thread that keeps asking a blocking source for a block of
 * frames, publishes each block on the optional tap and appends it under a mutex to a growing word
 * array. capturedBytes() and read() look at that array from the user-interface thread. start()
 * runs `begin` and launches the thread; stop() sets the quit flag, joins the thread and runs
 * `end`. The null device's source fills silence and sleeps until each block's moment on a clock
 * started by the capture.
 */
#include "platform/sound/capture_buffer.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace kelvora::platform {

ThreadedCapture::ThreadedCapture(const SoundBufferDesc& desc, Source source,
                                 std::shared_ptr<OutputTap> tap, std::function<bool()> begin,
                                 std::function<void()> end)
    : desc_(desc),
      source_(std::move(source)),
      tap_(std::move(tap)),
      begin_(std::move(begin)),
      end_(std::move(end)) {
  // Room for the description's size in 16-bit words, so appends seldom reallocate.
  captured_.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, desc.bytes / 2)));
}

ThreadedCapture::~ThreadedCapture() {
  (void)stop();
}

std::int64_t ThreadedCapture::blockFrames() const {
  // Twenty milliseconds of frames: 882 at 44100 Hz, never fewer than 1.
  return std::max<std::int64_t>(1, desc_.format.sampleRate / 50);
}

DeviceResult ThreadedCapture::start() {
  // Starting while the thread runs does nothing.
  if (thread_.joinable()) return {};
  if (begin_ && !begin_()) return DeviceResult::failure(kNoCaptureDevice);
  quit_ = false;
  thread_ = std::thread([this] {
    const int channels = std::max(1, desc_.format.channels);
    std::vector<std::int16_t> block(static_cast<std::size_t>(blockFrames() * channels));
    while (!quit_) {
      const std::int64_t frames = source_(block);
      // A source returning 0 or less ends the thread; stop() still joins it and runs `end`.
      if (frames <= 0) break;
      if (tap_) tap_->publish(block.data(), static_cast<std::size_t>(frames), channels);
      std::lock_guard lock(mutex_);
      captured_.insert(captured_.end(), block.begin(), block.begin() + frames * channels);
    }
  });
  return {};
}

DeviceResult ThreadedCapture::stop() {
  if (!thread_.joinable()) return {};
  quit_ = true;
  thread_.join();
  if (end_) end_();
  return {};
}

std::int64_t ThreadedCapture::capturedBytes() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::int64_t>(captured_.size()) * 2;
}

DeviceResult ThreadedCapture::read(std::span<std::int16_t> words, std::int64_t bytes) const {
  // Words needed, rounding an odd byte count up: 5 bytes take 3 words; a negative count takes
  // none.
  const auto wanted = static_cast<std::size_t>((std::max<std::int64_t>(0, bytes) + 1) / 2);
  if (words.size() < wanted) return DeviceResult::failure("The sound input's buffer is too short.");
  std::lock_guard lock(mutex_);
  const std::size_t have = std::min(wanted, captured_.size());
  std::copy_n(captured_.begin(), have, words.begin());
  // Words past what has been captured are zero.
  std::fill(words.begin() + static_cast<std::ptrdiff_t>(have),
            words.begin() + static_cast<std::ptrdiff_t>(wanted), std::int16_t{0});
  return {};
}

CreatedCapture NullCaptureDevice::createBuffer(const SoundBufferDesc& desc) {
  if (desc.format.channels < 1 || desc.format.sampleRate < 1)
    return {nullptr, DeviceResult::failure("The sound input does not take this format.")};
  // The clock starts with the capture; each block waits for its own moment.
  struct Clock {
    std::chrono::steady_clock::time_point start{};
    std::int64_t frames = 0;
  };
  auto clock = std::make_shared<Clock>();
  const std::int32_t rate = desc.format.sampleRate;
  auto source = [clock, rate](std::span<std::int16_t> block) -> std::int64_t {
    // The first block after begin() anchors the clock.
    if (clock->frames == 0) clock->start = std::chrono::steady_clock::now();
    std::fill(block.begin(), block.end(), std::int16_t{0});
    const std::int64_t frames = rate / 50;
    clock->frames += frames;
    // Sleeps until the end of the frames delivered so far: at 8000 Hz the first block of 160
    // frames returns 20000 microseconds after the start, the second at 40000.
    std::this_thread::sleep_until(clock->start +
                                  std::chrono::microseconds(clock->frames * 1'000'000 / rate));
    return frames;
  };
  auto begin = [clock] {
    // Resetting the count makes the next capture re-anchor the clock.
    clock->frames = 0;
    return true;
  };
  return {std::make_unique<ThreadedCapture>(desc, source, tap_, begin), {}};
}

}  // namespace kelvora::platform
