#pragma once
// The two volume launchers of the control panel: they start the desktop's own mixer for playback
// or for recording levels and leave it running on its own.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/prompts.h"

namespace kelvora::shell {

enum class VolumeControl { Playback, Recording };

inline constexpr const char* kNoPlaybackControl = "Could not locate Windows Sound Volume Control";
inline constexpr const char* kNoRecordControl = "Record volume control not found";

// The mixers tried, in order, each as a program name and its arguments: pavucontrol on its output
// or input devices tab, then pwvucontrol, then the desktop's sound settings.
std::vector<std::vector<std::string>> volumeControlCandidates(VolumeControl which);

// What the launcher's message adds when no mixer started: the programs tried, in order.
std::string triedControlsText(VolumeControl which);

// The executable file `name` in the first folder of `searchPath` (folders separated by ':') that
// has one; empty when none does. A name with a '/' is not searched.
std::filesystem::path findOnPath(const std::string& name, const std::string& searchPath);

// Starts `argv` (argv[0] a path) as a process of its own that nobody waits for; false when it
// could not be started. It inherits none of the editor's file descriptors: its standard input
// and outputs are /dev/null and everything else is closed.
bool startDetached(const std::vector<std::string>& argv);
using ProgramStarter = std::function<bool(const std::vector<std::string>& argv)>;

// Release of `WinPlayVol` or `WinRecVol`: starts the first mixer found on `searchPath` (by
// default $PATH); one that fails to start passes to the next. When none starts, shows the
// launcher's message followed by the programs tried. True when a mixer was started.
bool launchVolumeControl(VolumeControl which, platform::Prompts& prompts);
bool launchVolumeControl(VolumeControl which, platform::Prompts& prompts,
                         const std::string& searchPath, const ProgramStarter& start);

}  // namespace kelvora::shell
