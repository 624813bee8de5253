// kelvora-cli: the editor's commands without a window, one sub-command each.
// Failures print the message the editor would show and exit with status 1.

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "core/app_state.h"
#include "core/document.h"
#include "fileio/commands.h"
#include "fileio/properties.h"
#include "platform/console_prompts.h"
#include "platform/event_loop.h"

namespace {

using namespace kelvora;

constexpr const char* kOnlyWavAif = "kelvora-cli reads WAV and AIF files only.";

// Opens `path` as the editor's Open does when a path is handed to it.
bool openDocument(AppState& state, platform::Services& services, const std::string& path) {
  state.doc.pendingPath = path;
  const auto result = fileio::open(state, services);
  if (result == fileio::OpenResult::NotDecoded) std::cerr << kOnlyWavAif << '\n';
  return result == fileio::OpenResult::Loaded;
}

int info(AppState& state, platform::Services& services, const std::string& path) {
  if (!openDocument(state, services, path)) return 1;
  std::cout << fileio::describeDocument(state);
  return 0;
}

int copy(AppState& state, platform::Services& services, const std::string& in,
         const std::string& out) {
  if (!openDocument(state, services, in)) return 1;
  return fileio::saveTo(state, services, out) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Kelvora audio editor, batch commands"};
  app.require_subcommand(1);

  std::string infoPath;
  auto* infoCmd =
      app.add_subcommand("info", "Print a WAV or AIF file's format, length, size and tags");
  infoCmd->add_option("file", infoPath, "WAV or AIF file")->required();

  std::string copyIn, copyOut;
  auto* copyCmd =
      app.add_subcommand("copy",
                         "Open a WAV or AIF file and save it again (WAV, or AIF by extension); "
                         "an existing output file is replaced");
  copyCmd->add_option("in", copyIn, "WAV or AIF file to open")->required();
  copyCmd->add_option("out", copyOut, "file to write")->required();

  CLI11_PARSE(app, argc, argv);

  AppState state;
  platform::ConsolePrompts prompts(std::cerr);
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
  try {
    if (*infoCmd) return info(state, services, infoPath);
    if (*copyCmd) return copy(state, services, copyIn, copyOut);
  } catch (const std::exception& e) {
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 1;
}
