#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/numeric.h"
#include "document/command_frame.h"
#include "fileio/commands.h"
#include "fileio/exporters.h"
#include "fileio/writers.h"

namespace kelvora::fileio {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

std::string notSavedMessage(const std::string& path) {
  return "The file " + path + " could not be saved.";
}

std::string savePathFor(const std::string& chosen) {
  const std::string kind = fileKindOf(chosen);
  return isSampleKind(kind) || isExportKind(kind) ? chosen : chosen + ".wav";
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

namespace {

// Saving an imported file back over itself keeps less than it holds (fewer bits, fewer channels,
// or a lossy codec coding its own decoding once more): the user is asked first.
bool askToSaveOverSource(AppState& state, platform::Services& services, const std::string& path) {
  const Document& doc = state.doc;
  if (doc.sourceFormat.empty() || !doc.sourceRicher || !sameFile(path, doc.sourceFile)) return true;
  return services.prompts.message(path + " holds " + doc.sourceFormat +
                                      " audio; saving over it keeps less than it holds. Do you "
                                      "want to replace it all the same?",
                                  Buttons::YesNo, Icon::None, "File already exists") == Answer::Yes;
}

}  // namespace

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
    if (!askToSaveOverSource(state, services, path)) return {};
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
  if (isExportKind(kind))
    if (const std::string problem = exportProblem(doc, kind); !problem.empty())
      return refuse(path, problem);
  doc.fileKind = kind;

  std::string error;
  if (isExportKind(doc.fileKind)) {
    outcome.written = writeExport(doc, path, doc.fileKind, state.mp3Quality, error, services.loop);
  } else if (doc.fileKind == "aif") {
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
  if (const std::string kind = fileKindOf(savePathFor(path)); isLossyKind(kind))
    losses.push_back(std::string(kind == "mp3" ? "MP3" : "Ogg Vorbis") +
                     " keeps an approximation of the samples, not the samples themselves");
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
