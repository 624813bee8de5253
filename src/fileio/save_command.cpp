#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/numeric.h"
#include "document/command_frame.h"
#include "fileio/commands.h"
#include "fileio/writers.h"

namespace kelvora::fileio {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

std::string notSavedMessage(const std::string& path) {
  return "The file " + path + " could not be saved.";
}

std::string savePathFor(const std::string& chosen) {
  return isSampleKind(fileKindOf(chosen)) ? chosen : chosen + ".wav";
}

SaveOutcome save(AppState& state, platform::Services& services) {
  services.loop.yield();
  // The dialog proposes the document's own name in its own folder.
  const std::string folder = documentFolder(state.doc);
  platform::FileDialog dialog{kSaveFilter, 1,
                              folder.empty()
                                  ? state.doc.docName
                                  : (std::filesystem::path(folder) / state.doc.docName).string()};
  const auto chosen = services.prompts.saveFile(dialog);
  state.fileDialogFilterIndex = dialog.filterIndex;
  if (!chosen || chosen->empty()) return {};

  // The question is asked about the name that will be written, extension included.
  const std::string path = savePathFor(*chosen);
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    const Answer a =
        services.prompts.message("File exists. Do you want to replace the existing file?",
                                 Buttons::YesNo, Icon::None, "File already exists");
    if (a != Answer::Yes) return {};
  }
  return saveTo(state, services, path);
}

namespace {

// A name that is empty or names a folder is refused before the extension is added to it, which
// would turn "dir/" into "dir/.wav" and "dir" into "dir.wav".
std::string chosenNameProblem(const std::string& chosen) {
  if (chosen.empty()) return kNoFileName;
  struct stat st {};
  if (chosen.back() == '/' || (::stat(chosen.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
    return std::strerror(EISDIR);
  return "";
}

}  // namespace

SaveOutcome saveTo(AppState& state, platform::Services& services, std::string path) {
  Document& doc = state.doc;
  SaveOutcome outcome;
  const auto refuse = [&](const std::string& shownPath, const std::string& reason) {
    services.prompts.message(notSavedMessage(shownPath), Buttons::Ok, Icon::Critical);
    outcome.reason = reason;
    return outcome;
  };
  if (const std::string problem = chosenNameProblem(path); !problem.empty())
    return refuse(path, problem);
  path = savePathFor(path);
  const WaitPanelGuard frame = document::beginDocumentCommand(state, services);
  const std::string kind = fileKindOf(path);
  // A format the target cannot hold is refused before the document changes: it keeps its kind,
  // and what asked for the save (a prompt before a recording replaces the document) learns that
  // nothing was saved and keeps it.
  if (kind == "aif" && (doc.bitsPerSample != 16 || doc.channels != 2)) {
    services.prompts.message(kOnlyStereoAif);
    outcome.reason = "The document is " + std::to_string(doc.bitsPerSample) + "-bit " +
                     (doc.channels == 1 ? "mono" : "stereo");
    return outcome;
  }
  doc.fileKind = kind;

  std::string error;
  if (doc.fileKind == "aif") {
    outcome.written = writeAif(doc, path, error, services.loop);
  } else {
    outcome.written = writeWav(doc, path, error, services.loop);
  }
  if (!outcome.written) return refuse(path, error);

  setDocNameFromPath(doc);
  state.texts.caption = fileCaption(path);
  doc.modified = false;
  return outcome;
}

std::vector<std::string> saveLosses(const Document& doc, const FileContents& opened,
                                    const std::string& path) {
  std::vector<std::string> losses;
  const std::string bits = std::to_string(opened.bits) + "-bit ";
  if (opened.floatSamples || opened.bits > doc.bitsPerSample)
    losses.push_back(bits + (opened.floatSamples ? "float " : "") + "samples become " +
                     std::to_string(doc.bitsPerSample) + "-bit");
  if (opened.channels > doc.channels)
    losses.push_back(std::to_string(opened.channels) + " channels become " +
                     std::to_string(doc.channels));
  if (opened.tagged && fileKindOf(savePathFor(path)) == "aif")
    losses.push_back("the tags are not kept: AIF files hold none");
  if (!opened.skippedChunks.empty()) {
    std::string chunks;
    for (const auto& id : opened.skippedChunks) chunks += (chunks.empty() ? "'" : ", '") + id + "'";
    losses.push_back("the chunks " + chunks + " are not kept");
  }
  return losses;
}

void saveChangesPrompt(AppState& state, platform::Services& services) {
  Document& doc = state.doc;
  doc.closeCancelled = false;
  if (!doc.modified || toLower(doc.fileKind) == "mp3") return;
  const Answer a = services.prompts.message("Do you want to save changes to " + doc.docName + " ?",
                                            Buttons::YesNoCancel, Icon::None, "Save Changes?");
  if (a == Answer::Yes) {
    // Work that was not saved is never given up silently: a cancelled or failed save counts
    // as Cancel.
    if (save(state, services).written) {
      doc.modified = false;
    } else {
      doc.closeCancelled = true;
    }
  } else if (a == Answer::No) {
    doc.modified = false;
  } else {
    doc.closeCancelled = true;
  }
}

}  // namespace kelvora::fileio
