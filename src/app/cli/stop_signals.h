#pragma once
// How a stop signal (SIGINT, SIGTERM) ends the commands of kelvora-cli.

#include <signal.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/event_loop.h"

namespace kelvora::cli {

// SIGINT and SIGTERM end `play` from its first moment. Both are blocked in every thread and
// one watcher thread takes them: before the sound has started there is nothing to tidy, and the
// process ends at once as the signal's default action ends it; once the sound plays, the command
// stops it, closes the device and then ends the same way (a second signal does not wait). The
// shell so sees the status a user expects of an interrupted program (130 or 143).
class StopSignals {
 public:
  StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // From here a signal waits for the command to stop the sound.
  void tidyFromNow();
  // Waits up to `ms` for a signal; the signal's number, or 0.
  int wait(int ms);
  // Ends the process as `signal` does by default (after the command has tidied up).
  [[noreturn]] static void endAs(int signal);

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable raised;
    bool tidying = false;
    int signal = 0;
  };
  sigset_t set_{};
  std::shared_ptr<Shared> shared_;
};

// The event loop of the commands that write a file. There is nothing to repaint: a yield is where
// Ctrl-C and SIGTERM take effect. The commands yield between the steps of their work and a save
// yields once its file is written, before the file takes the place of OUT; a yield after a stop
// signal removes what the run made for itself (its undo file, a named temporary of the save) and
// ends the process as the signal ends it (status 130 or 143), so OUT stays as it was. (A signal
// that comes while the file is being put in place is seen at the next yield, with OUT complete.)
// StopSignals takes the signals in a thread of its own, so no handler and no shared flag of the
// process's are needed.
class StoppingLoop final : public platform::EventLoop {
 public:
  StoppingLoop(StopSignals& signals, std::function<void()> tidy);
  void yield() override;

 private:
  StopSignals& signals_;
  std::function<void()> tidy_;
};

}  // namespace kelvora::cli
