#pragma once
// The program's folders: read-only resources installed beside the program, and a writable
// per-user data folder for the files the program keeps for itself (playlists, undo data).

#include <filesystem>

namespace kelvora::platform {

struct Folders {
  std::filesystem::path resources;
  std::filesystem::path data;
};

// resources: $KELVORA_RESOURCE_DIR, else <prefix>/share/kelvora beside the executable's bin/.
// data: dataFolder(), created when missing (failures are left to the first write to report).
Folders locateFolders(const std::filesystem::path& executable);

// The data folder, whether it exists or not: $KELVORA_DATA_DIR, else $XDG_DATA_HOME/kelvora, else
// ~/.local/share/kelvora.
std::filesystem::path dataFolder();

// The user's data home: $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share;
// empty when neither is known.
std::filesystem::path xdgDataHome();

}  // namespace kelvora::platform
