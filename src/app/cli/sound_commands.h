#pragma once
// The sound commands of kelvora-cli: play, playlist, render (play through effects into a file)
// and record. Each registers its options and hands back its runner.

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "app/cli/command.h"
#include "audio/effects.h"

namespace kelvora::cli {

void addPlay(CLI::App& app, Commands& commands);
void addPlaylist(CLI::App& app, Commands& commands);
void addRender(CLI::App& app, Commands& commands);
void addRecord(CLI::App& app, Commands& commands);

// The --fx options of play and render as `specs`, in the window's chain order, each effect at
// most once: 0, or kUsageError with the message printed.
int parseEffects(const std::vector<std::string>& texts, std::vector<audio::EffectSpec>& specs);

}  // namespace kelvora::cli
