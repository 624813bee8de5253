#pragma once
// Open, Save and the save-changes prompt: the commands that move the document to and from files.

#include <string>
#include <vector>

#include "core/app_state.h"
#include "platform/services.h"

namespace kelvora::fileio {

inline constexpr const char* kOpenFilter =
    "Wav Files (*.wav)|*.wav|Aif Files (*.aif)|*.aif|MP3 Files (*.mp3)|*.mp3|"
    "CD Audio Files (*.cda)|*.cda|Windows media (*.wma)|*.wma|All Files|*.*|"
    "All audio files|*.wav;*.wave;*.aif;*.aiff;*.aifc;*.flac;*.ogg;*.oga;*.opus;*.m4a;*.caf;"
    "*.w64;*.rf64;*.mp3;*.wma;*.cda";
inline constexpr const char* kSaveFilter =
    "Wav Files (*.wav)|*.wav|Aif Files (*.aif)|*.aif|FLAC Files (*.flac)|*.flac|"
    "MP3 Files (*.mp3)|*.mp3|Ogg Vorbis Files (*.ogg)|*.ogg";
inline constexpr const char* kCdNotReady = "CD Player is not ready";
inline constexpr const char* kOnlyStereoAif = "Only 16 bit stereo AIF files can be saved.";
inline constexpr const char* kNoFileName = "No file name was given";

// Save's message when the file at `path` cannot be written.
std::string notSavedMessage(const std::string& path);

enum class OpenResult {
  Loaded,      // a WAV or AIF file is in the store
  Failed,      // the file could not be loaded; the document is left erased
  Cancelled,   // the dialog was cancelled; nothing was loaded
  NotDecoded,  // a kind the store does not hold (MP3, WMA, CD audio, anything else); with a
               // media layer, ready to play through it
};

// What an opened file held, so that a later save can tell what it would not keep.
struct FileContents {
  int bits = 16;  // bits per sample in the file
  bool floatSamples = false;
  int channels = 2;
  bool tagged = false;                     // the file held INFO tags
  bool lossy = false;                      // the file's codec keeps an approximation only
  std::vector<std::string> skippedChunks;  // chunks with content the document does not keep
};

// A command's result with the reason of a failure: the editor shows its fixed message through
// the prompts; `reason` says what made it fail (the system's words, or what in the file is not
// supported), for a second line under that message.
struct OpenOutcome {
  OpenResult result = OpenResult::Failed;
  std::string reason;
  FileContents held;  // for a loaded file

  // Where only the result matters the outcome reads as it.
  operator OpenResult() const { return result; }
};

struct SaveOutcome {
  bool written = false;
  std::string reason;

  explicit operator bool() const { return written; }
};

// How Open treats a file the media layer would play: as such, or imported into the store like
// any other ("Open for editing", and kelvora-cli, which has no media player to hand it to).
enum class OpenMode { Normal, ForEditing };

// Opens a kind the store does not hold (MP3, WMA or a CD track) for playing through
// `services.media`, once Open has erased the document and named the file. The media player
// provides it (audio::open); it fails with the message shown and the reason in the outcome.
using MediaOpener = OpenResult (*)(AppState& state, platform::Services& services,
                                   OpenOutcome& outcome);

// Open: replaces the document with a file, from `pendingPath` when set, else from the dialog.
// WAV and AIF files are loaded into the store, and the kinds of the importer imported. The media
// kinds are named and left NotDecoded; with `openMedia` and a media layer they are opened for
// playing. For editing, every kind but a CD track is imported.
OpenOutcome open(AppState& state, platform::Services& services, MediaOpener openMedia,
                 OpenMode mode = OpenMode::Normal);
OpenOutcome open(AppState& state, platform::Services& services, OpenMode mode = OpenMode::Normal);

// Open's reading of the file at `path` without its samples: the format, length, size, tag and
// name fields and the texts Open would set, from the header and chunks alone, so a file of any
// size is described at once. The store is left as it was. Failures show Open's messages.
OpenOutcome inspect(AppState& state, platform::Services& services, const std::string& path,
                    OpenMode mode = OpenMode::Normal);

// Save: asks for a name and writes the document there.
SaveOutcome save(AppState& state, platform::Services& services);

// Writes the document to `path` as Save does once the name is known: the extension rule (".wav"
// added unless the kind is WAV, AIF, FLAC, MP3 or Ogg), the AIF format rule, the caption and
// `modified`. Replaces an existing regular file without asking, keeping its permissions; refuses an
// empty name, a folder, a special file, a dangling link and a read-only file. Failures are shown
// through the prompts.
SaveOutcome saveTo(AppState& state, platform::Services& services, std::string path);

// What a save of the document to `path` would not keep of the file it was opened from, one entry
// per loss in words ("24-bit samples become 16-bit"); empty when nothing is lost.
std::vector<std::string> saveLosses(const Document& doc, const FileContents& opened,
                                    const std::string& path);

// Whether the two paths name one file (links followed); false when either does not exist.
bool sameFile(const std::string& a, const std::string& b);

// The path Save writes for a chosen name: ".wav" is added unless its kind (fileKindOf) is "wav",
// "aif" or one the exporters write, so "take.aiff" and "take.flac" stay as they are.
std::string savePathFor(const std::string& chosen);

// Asks to save a modified document before it is replaced or the program ends. Cancel (or a save
// that did not happen) sets `closeCancelled`.
void saveChangesPrompt(AppState& state, platform::Services& services);

}  // namespace kelvora::fileio
