#pragma once
// The sound commands of kelvora-cli: play, playlist, render (play through effects into a file)
// and record. Each registers its options and hands back its runner.

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "app/cli/command.h"
#include "audio/effects.h"

namespace kelvora::cli {

void addPlay(CLI::App& app, Commands& commands);
void addPlaylist(CLI::App& app, Commands& commands);
void addRender(CLI::App& app, Commands& commands);
void addRecord(CLI::App& app, Commands& commands);

// The --fx options of play and render in the window's chain order, each effect at most once;
// empty with the message printed on a usage error.
std::optional<std::vector<audio::EffectSpec>> parseEffects(const std::vector<std::string>& texts);

}  // namespace kelvora::cli
