#pragma once
// A watchdog for a command given a named pipe: should the command still wait on the pipe for a
// writer after five seconds, this opens its other end, so the test ends (and fails) instead of
// hanging. A command that returns in time ends the watch at once.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace kelvora::testing {

class PipeRelease {
 public:
  explicit PipeRelease(std::string pipe) : pipe_(std::move(pipe)) {
    thread_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      if (ended_.wait_for(lock, std::chrono::seconds(5), [this] { return done_; })) return;
      released_ = true;
      const int fd = ::open(pipe_.c_str(), O_RDWR | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    });
  }
  ~PipeRelease() {
    {
      const std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
    thread_.join();
  }
  PipeRelease(const PipeRelease&) = delete;
  PipeRelease& operator=(const PipeRelease&) = delete;
  // True when the command had to be let go.
  bool released() const { return released_; }

 private:
  std::string pipe_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;  // guarded by mutex_
  std::atomic<bool> released_{false};
  std::thread thread_;
};

}  // namespace kelvora::testing
