#pragma once
// A sub-command of kelvora-cli as the entry point dispatches it. Each command family registers
// its sub-commands' options beside their runners and hands back one Command for each.

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/open_save.h"
#include "core/app_state.h"
#include "platform/services.h"

namespace kelvora::cli {

struct Command {
  CLI::App* app = nullptr;
  // The file the command writes: checked before anything runs, and left as it was when a stop
  // signal ends the command. None for info, play and playlist.
  const std::string* out = nullptr;
  // Record is not stopped so: Ctrl-C ends its recording, which it then saves.
  bool savesWhenStopped = false;
  // The usage errors CLI11 does not see, said on stderr: kUsageError, or 0.
  std::function<int()> usage = {};
  // The command itself: 0 done, 1 refused or failed.
  using Run = std::function<int(AppState&, platform::Services&)>;
  Run run = {};
};

using Commands = std::vector<Command>;

// The input and output of a command that opens one file and writes another.
struct InOut {
  std::string in, out;
};

// The two positionals IN and OUT, in that order, both required.
void addInOut(CLI::App& cmd, InOut& files, const std::string& inHelp = "WAV or AIF file to open");

// The runner of a command that opens IN, runs `act(state, services, options)` and saves OUT.
template <typename Options, typename OptionsAct>
Command::Run openActSaveWith(std::shared_ptr<Options> options, OptionsAct act) {
  return [options, act](AppState& state, platform::Services& services) {
    return openActSave(state, services, options->in, options->out,
                       [&](const fileio::OpenOutcome&) { return act(state, services, *options); });
  };
}

// Runs the command the command line chose, with the console for prompts and, for a command that
// writes a file, an event loop where a stop signal takes effect, and the quality of an MP3 it
// writes; its exit status.
int runCommand(const Command& command, int mp3Quality);

}  // namespace kelvora::cli
