#pragma once
// The file commands of kelvora-cli: info, copy, generate, amplify and stretch
// (file_commands.cpp); convert, echo, encrypt and decrypt (transform_commands.cpp); mix
// (mix_command.cpp). Each registers its options and hands back its runner; every one that writes
// runs as open (or make), act, save.

#include <CLI/CLI.hpp>

#include "app/cli/command.h"

namespace kelvora::cli {

void addInfo(CLI::App& app, Commands& commands);
void addCopy(CLI::App& app, Commands& commands);
void addGenerate(CLI::App& app, Commands& commands);
void addMix(CLI::App& app, Commands& commands);
void addConvert(CLI::App& app, Commands& commands);
void addEcho(CLI::App& app, Commands& commands);
void addAmplify(CLI::App& app, Commands& commands);
void addStretch(CLI::App& app, Commands& commands);
// encrypt and decrypt, which take the same options.
void addCipher(CLI::App& app, Commands& commands);

}  // namespace kelvora::cli
