#pragma once
// Open and Save as the batch tool runs them, and the one shape of the commands that write a
// file: open, act, save, exit 0 or 1.

#include <functional>
#include <string>

#include "core/app_state.h"
#include "fileio/commands.h"
#include "platform/services.h"

namespace kelvora::cli {

// The reason of a failure goes on the line under the editor's message.
void printReason(const std::string& reason);
// The reason when the document could not grow for a command.
inline constexpr const char* kNoMemoryReason = "The document cannot grow: no memory is left";

// Open's (or inspect's) outcome, with what made it fail printed under the editor's message.
fileio::OpenOutcome reported(fileio::OpenOutcome outcome);

// Opens `path` as the editor's Open does when a path is handed to it. An empty name, which
// would make Open ask through its dialog, is a file that is not there.
fileio::OpenOutcome openFile(AppState& state, platform::Services& services,
                             const std::string& path);

// Saves as the editor's Save does once the name is known.
bool saveDocument(AppState& state, platform::Services& services, const std::string& out);

// The file a command writes, checked before anything runs, so that no work (a recording above
// all) is done for a file that cannot be written: a device, a pipe or another file Save would
// refuse is refused as Save refuses it (status 1); a name that Save would change to write it
// ("out.mp3" to "out.mp3.wav") is a usage error. The window's Save keeps its rule.
int outputRefused(platform::Services& services, const std::string& out);

// What a command does to the document between open and save: false when it refused, its
// message printed, and then nothing is written.
using Act = std::function<bool(const fileio::OpenOutcome& opened)>;

// Opens IN, acts, saves OUT: 0 done, 1 when a step refused or failed.
int openActSave(AppState& state, platform::Services& services, const std::string& in,
                const std::string& out, const Act& act);

// The same for the commands that make their audio rather than open it: act, save OUT.
int actSave(AppState& state, platform::Services& services, const std::string& out,
            const std::function<bool()>& act);

}  // namespace kelvora::cli
