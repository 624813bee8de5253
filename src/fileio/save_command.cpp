#include <filesystem>

#include "core/numeric.h"
#include "fileio/commands.h"
#include "fileio/writers.h"

namespace kelvora::fileio {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

std::string savePathFor(const std::string& chosen) {
  const std::string kind = fileKindOf(chosen);
  return (kind == "wav" || kind == "aif") ? chosen : chosen + ".wav";
}

bool save(AppState& state, platform::Services& services) {
  services.loop.yield();
  platform::FileDialog dialog{kSaveFilter, 1};
  const auto chosen = services.prompts.saveFile(dialog);
  state.fileDialogFilterIndex = dialog.filterIndex;
  if (!chosen || chosen->empty()) return false;

  // The question is asked about the name that will be written, extension included.
  const std::string path = savePathFor(*chosen);
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    const Answer a =
        services.prompts.message("File exists. Do you want to replace the existing file?",
                                 Buttons::YesNo, Icon::None, "File already exists");
    if (a != Answer::Yes) return false;
  }
  return saveTo(state, services, path);
}

bool saveTo(AppState& state, platform::Services& services, std::string path) {
  Document& doc = state.doc;
  path = savePathFor(path);
  const WaitPanelGuard frame = platform::beginDocumentCommand(state, services);
  doc.fileKind = fileKindOf(path);

  std::string error;
  bool written = false;
  if (doc.fileKind == "aif") {
    if (doc.bitsPerSample != 16 || doc.channels != 2) {
      services.prompts.message(kOnlyStereoAif);
      return false;
    }
    written = writeAif(doc, path, error);
  } else {
    written = writeWav(doc, path, error);
  }
  if (!written) {
    services.prompts.message("The file " + path + " could not be saved: " + error + ".",
                             Buttons::Ok, Icon::Critical);
    return false;
  }

  setDocNameFromPath(doc);
  state.texts.caption = fileCaption(path);
  doc.modified = false;
  return true;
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
    if (save(state, services)) {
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
