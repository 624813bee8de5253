/*
 * Wraps the editor's Open and Save for the batch tool, printing each failure reason on stderr
 * under the message the prompts showed. Writing commands go through openActSave or actSave, where
 * open must give Loaded, the act must return true and the save must report the file written, or
 * the status is 1. runCommand calls outputRefused before any of this.
 */
#include "app/cli/open_save.h"

#include <iostream>

#include "app/cli/usage.h"
#include "fileio/atomic_file.h"
#include "fileio/wav_reader.h"

namespace kelvora::cli {

namespace {

constexpr const char* kOnlyWavAif = "kelvora-cli does not read CD audio tracks.";
constexpr const char* kWritesWavAif =
    "kelvora-cli writes WAV, AIF, FLAC, MP3 and Ogg Vorbis files only: the name must end in .wav, "
    ".wave, .aif, .aiff, .aifc, .flac, .mp3 or .ogg.";

}  // namespace

void printReason(const std::string& reason) {
  if (!reason.empty()) std::cerr << reason << '\n';
}

fileio::OpenOutcome reported(fileio::OpenOutcome outcome) {
  // NotDecoded adds the line about CD tracks before the reason itself.
  if (outcome.result == fileio::OpenResult::NotDecoded) std::cerr << kOnlyWavAif << '\n';
  printReason(outcome.reason);
  return outcome;
}

fileio::OpenOutcome openFile(AppState& state, platform::Services& services,
                             const std::string& path) {
  if (path.empty()) {
    services.prompts.message(fileio::kNotValidWav);
    // The prompt's message goes out first, then a Failed outcome whose reason is the no-file-name
    // text.
    return reported({fileio::OpenResult::Failed, fileio::kNoFileName, {}});
  }
  state.doc.pendingPath = path;
  // The batch tool has no media player: every kind of file is imported into the document.
  return reported(fileio::open(state, services, fileio::OpenMode::ForEditing));
}

bool saveDocument(AppState& state, platform::Services& services, const std::string& out) {
  const auto outcome = fileio::saveTo(state, services, out);
  printReason(outcome.reason);
  return outcome.written;
}

int outputRefused(platform::Services& services, const std::string& out) {
  if (const std::string problem = fileio::targetProblem(out); !problem.empty()) {
    services.prompts.message(fileio::notSavedMessage(out), platform::Buttons::Ok,
                             platform::Icon::Critical);
    printReason(problem);
    return 1;
  }
  // A different save path means Save would change the name to write it; that is a usage error
  // rather than a failure.
  if (fileio::savePathFor(out) != out) {
    std::cerr << out << ": " << kWritesWavAif << '\n';
    return kUsageError;
  }
  return 0;
}

int openActSave(AppState& state, platform::Services& services, const std::string& in,
                const std::string& out, const Act& act) {
  const fileio::OpenOutcome opened = openFile(state, services, in);
  if (opened.result != fileio::OpenResult::Loaded) return 1;
  return actSave(state, services, out, [&] { return act(opened); });
}

int actSave(AppState& state, platform::Services& services, const std::string& out,
            const std::function<bool()>& act) {
  // && short-circuits, so a refused act never reaches Save and nothing is written.
  return act() && saveDocument(state, services, out) ? 0 : 1;
}

}  // namespace kelvora::cli
