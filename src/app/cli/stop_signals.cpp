/*
 * Turns SIGINT and SIGTERM into values a command can poll. The constructor blocks both in the
 * calling thread, so threads started later inherit the mask, and a detached thread takes them with
 * sigwait. Before tidyFromNow, or on a second signal, that thread ends the process at once;
 * otherwise it stores the signal and wakes wait. StoppingLoop checks for a signal without waiting
 * at each yield.
 */
#include "app/cli/stop_signals.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <utility>

namespace kelvora::cli {

StopSignals::StopSignals() : shared_(std::make_shared<Shared>()) {
  sigemptyset(&set_);
  sigaddset(&set_, SIGINT);
  sigaddset(&set_, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set_, nullptr);
  // The process ends with the thread still waiting; it holds its own share of the state.
  std::thread([shared = shared_, set = set_] {
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) continue;
      std::lock_guard lock(shared->mutex);
      if (!shared->tidying || shared->signal != 0) endAs(signal);
      shared->signal = signal;
      shared->raised.notify_all();
    }
  }).detach();
}

void StopSignals::tidyFromNow() {
  std::lock_guard lock(shared_->mutex);
  shared_->tidying = true;
}

int StopSignals::wait(int ms) {
  std::unique_lock lock(shared_->mutex);
  shared_->raised.wait_for(lock, std::chrono::milliseconds(ms),
                           [this] { return shared_->signal != 0; });
  return shared_->signal;
}

void StopSignals::endAs(int signal) {
  // The signal is reset to its default action and unblocked in this thread, so raise ends the
  // process with the signal's own status, e.g. 130 for SIGINT.
  std::signal(signal, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(signal);
  std::_Exit(128 + signal);  // not reached
}

StoppingLoop::StoppingLoop(StopSignals& signals, std::function<void()> tidy)
    : signals_(signals), tidy_(std::move(tidy)) {
  signals_.tidyFromNow();
}

void StoppingLoop::yield() {
  const int signal = signals_.wait(0);
  if (signal == 0) return;
  tidy_();
  StopSignals::endAs(signal);
}

}  // namespace kelvora::cli
