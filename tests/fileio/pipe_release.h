#pragma once
// A watchdog for a command given a named pipe: should the command wait on the pipe for a writer,
// this opens its other end after a while, so the test ends (and fails) instead of hanging.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace kelvora::testing {

class PipeRelease {
 public:
  explicit PipeRelease(std::string pipe) : pipe_(std::move(pipe)) {
    thread_ = std::thread([this] {
      for (int i = 0; i < 100 && !done_; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (done_) return;
      released_ = true;
      const int fd = ::open(pipe_.c_str(), O_RDWR | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    });
  }
  ~PipeRelease() {
    done_ = true;
    thread_.join();
  }
  PipeRelease(const PipeRelease&) = delete;
  PipeRelease& operator=(const PipeRelease&) = delete;
  // True when the command had to be let go.
  bool released() const { return released_; }

 private:
  std::string pipe_;
  std::atomic<bool> done_{false}, released_{false};
  std::thread thread_;
};

}  // namespace kelvora::testing
