#pragma once
// The files the program keeps for itself while it runs carry the id of the process that made
// them, so that a later run can tell a leftover of a process that died from a file still in use.

#include <signal.h>
#include <sys/types.h>

#include <cerrno>

namespace kelvora::platform {

// False only when no process `pid` exists; one of another user's still counts as running.
inline bool processRuns(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace kelvora::platform
