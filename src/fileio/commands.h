#pragma once
// Open, Save and the save-changes prompt: the commands that move the document to and from files.

#include <string>

#include "core/app_state.h"
#include "platform/services.h"

namespace kelvora::fileio {

inline constexpr const char* kOpenFilter =
    "Wav Files (*.wav)|*.wav|Aif Files (*.aif)|*.aif|MP3 Files (*.mp3)|*.mp3|"
    "CD Audio Files (*.cda)|*.cda|Windows media (*.wma)|*.wma|All Files|*.*";
inline constexpr const char* kSaveFilter = "Wav Files (*.wav)|*.wav|Aif Files (*.aif)|*.aif";
inline constexpr const char* kOnlyStereoAif = "Only 16 bit stereo AIF files can be saved.";

enum class OpenResult {
  Loaded,      // a WAV or AIF file is in the store
  Failed,      // the file could not be loaded; the document is left erased
  Cancelled,   // the dialog was cancelled; nothing was loaded
  NotDecoded,  // a kind the store does not hold (MP3, WMA, CD audio, anything else)
};

// Open: replaces the document with a file, from `pendingPath` when set, else from the dialog.
OpenResult open(AppState& state, platform::Services& services);

// Open's reading of the file at `path` without its samples: the format, length, size, tag and
// name fields and the texts Open would set, from the header and chunks alone, so a file of any
// size is described at once. The store is left as it was. Failures show Open's messages.
OpenResult inspect(AppState& state, platform::Services& services, const std::string& path);

// Save: asks for a name and writes the document there. True when written.
bool save(AppState& state, platform::Services& services);

// Writes the document to `path` as Save does once the name is known: the extension rule (".wav"
// added unless the kind is WAV or AIF), the AIF format rule, the caption and `modified`. Replaces
// an existing file without asking. True when written; failures are shown through the prompts.
bool saveTo(AppState& state, platform::Services& services, std::string path);

// The path Save writes for a chosen name: ".wav" is added unless its kind (fileKindOf) is "wav" or
// "aif", so "take.aiff" stays as it is.
std::string savePathFor(const std::string& chosen);

// Asks to save a modified document before it is replaced or the program ends. Cancel (or a save
// that did not happen) sets `closeCancelled`.
void saveChangesPrompt(AppState& state, platform::Services& services);

}  // namespace kelvora::fileio
