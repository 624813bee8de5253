/*
 * Builds the services a sub-command runs with and runs the one the command line chose. runCommand
 * first clears leftover undo folders, then sets up console prompts, a GStreamer decoder and an
 * event loop. Usage checks and the output check come before the command's run, and any
 * std::exception it throws becomes status 1 with its message on stderr.
 */
#include "app/cli/command.h"

#include <unistd.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "app/cli/open_save.h"
#include "app/cli/stop_signals.h"
#include "document/undo_records.h"
#include "fileio/atomic_file.h"
#include "platform/console_prompts.h"
#include "platform/event_loop.h"
#include "platform/folders.h"
#include "platform/gstreamer/gst_decoder.h"

namespace kelvora::cli {

void addInOut(CLI::App& cmd, InOut& files, const std::string& inHelp) {
  cmd.add_option("in", files.in, inHelp)->required();
  cmd.add_option("out", files.out, "file to write")->required();
}

int runCommand(const Command& command, int mp3Quality) {
  // Every run removes the undo folders that killed runs left behind.
  document::removeEndedUndoFolders(platform::dataFolder());

  AppState state;
  platform::ConsolePrompts prompts(std::cerr);
  platform::NoEventLoop noLoop;
  std::optional<StopSignals> stopSignals;
  std::optional<StoppingLoop> stoppingLoop;
  // Only a command that writes a file and is not saved on stop gets stop signals. Every other
  // command runs on the plain NoEventLoop.
  if (command.out != nullptr && !command.savesWhenStopped) {
    stopSignals.emplace();
    const std::string saveFolder = fileio::saveFolderFor(fileio::savePathFor(*command.out));
    // The state is captured by reference because the undo folder is read when the stop takes
    // effect, and a command such as edit sets it only once it runs. Only this process's
    // temporaries in the output's save folder are removed.
    stoppingLoop.emplace(*stopSignals, [saveFolder, &state] {
      fileio::removeTemporaries(saveFolder, ::getpid());
      if (!state.undo.folder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(state.undo.folder, ec);
      }
    });
  }
  platform::EventLoop& loop = stoppingLoop ? static_cast<platform::EventLoop&>(*stoppingLoop)
                                           : static_cast<platform::EventLoop&>(noLoop);
  platform::Services services{prompts, loop};
  platform::GstDecoder decoder;
  services.decoder = &decoder;
  state.mp3Quality = mp3Quality;
  // The usage errors CLI11 does not see, then the file to be written, before anything runs.
  if (command.usage)
    if (const int status = command.usage()) return status;
  // A refused output returns before the run, so no work is done for a file that cannot be written.
  if (command.out != nullptr)
    if (const int status = outputRefused(services, *command.out)) return status;
  try {
    return command.run(state, services);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
}

}  // namespace kelvora::cli
