#pragma once
// kelvora-cli edit: edit steps run on a file as the Edit palette runs them, with undo on.

#include <CLI/CLI.hpp>

#include "app/cli/command.h"

namespace kelvora::cli {

// `program` is the path the tool was started by; the run's undo file goes in its data folder.
void addEdit(CLI::App& app, Commands& commands, const char* program);

}  // namespace kelvora::cli
