// kelvora-cli: the editor's commands without a window, one sub-command each.
// Failures print the message the editor would show and exit with status 1; a command line that
// does not parse exits with status 2. The command families under cli/ register their
// sub-commands; this file picks the one the command line names and runs it.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "app/cli/analyse_command.h"
#include "app/cli/command.h"
#include "app/cli/edit_command.h"
#include "app/cli/file_commands.h"
#include "app/cli/sound_commands.h"
#include "app/cli/usage.h"
#include "core/version.h"

namespace {

constexpr const char* kExitStatus =
    "Exit status: 0 done; 1 refused or failed (the editor's message on stderr, then the reason); "
    "2 usage error, said before anything runs: also a number that is NaN, infinite or outside "
    "its option's range, and a file to write whose name does not end in a WAV, AIF, FLAC, MP3 "
    "or Ogg extension.";

int run(int argc, char** argv) {
  using namespace kelvora::cli;
  CLI::App app{"Kelvora audio editor, batch commands"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("kelvora-cli ") + kelvora::kVersion,
                       "Print the version and exit");
  app.footer(kExitStatus);

  // The help lists the sub-commands in this order.
  Commands commands;
  addInfo(app, commands);
  addCopy(app, commands);
  addGenerate(app, commands);
  addPlay(app, commands);
  addPlaylist(app, commands);
  addEdit(app, commands, argv[0]);
  addRender(app, commands);
  addRecord(app, commands);
  addMix(app, commands);
  addConvert(app, commands);
  addEcho(app, commands);
  addAmplify(app, commands);
  addStretch(app, commands);
  addCipher(app, commands);
  addAnalyse(app, commands);

  // Every command that writes a file writes MP3 at the quality asked for.
  int mp3Quality = 2;
  for (Command& command : commands)
    if (command.out != nullptr)
      command.app
          ->add_option("--quality", mp3Quality,
                       "VBR quality when the file written is an MP3: 0 (best) to 9 (smallest)")
          ->check(numberIn(0, 9, true))
          ->capture_default_str();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help arrives this way too and exits 0; every other status of CLI11's is a usage error.
    return app.exit(e) == 0 ? 0 : kUsageError;
  }
  const auto chosen = std::find_if(commands.begin(), commands.end(),
                                   [](const Command& command) { return command.app->parsed(); });
  return chosen == commands.end() ? 1 : runCommand(*chosen, mp3Quality);
}

}  // namespace

// A command's own failures are reported by runCommand; what escapes is a fault of the tool
// itself (or memory running out while the options are set up), reported rather than aborting.
int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelvora-cli: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "kelvora-cli: unexpected failure\n");
  }
  return 1;
}
