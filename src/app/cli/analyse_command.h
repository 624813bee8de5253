#pragma once
// kelvora-cli analyse: the measurements of a file or of a region of it, as text or one JSON
// object, and optionally its averaged spectrum as CSV.

#include <CLI/CLI.hpp>

#include "app/cli/command.h"

namespace kelvora::cli {

void addAnalyse(CLI::App& app, Commands& commands);

}  // namespace kelvora::cli
