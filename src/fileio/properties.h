#pragma once
// The rows of the Properties window: caption and text, as the window shows them.

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app_state.h"
#include "core/document.h"

namespace kelvora::fileio {

using PropertyRows = std::vector<std::pair<std::string, std::string>>;

PropertyRows propertyRows(const Document& doc);

// A text report of the loaded document: format and length, then the Properties rows.
std::string describeDocument(const AppState& state);

// The modification date and time of a file in the user's short date and long time format, or
// "Unknown" when the file cannot be examined.
std::string fileDateText(const std::string& path);

// The modification time of a file, or nothing when it cannot be examined.
std::optional<std::time_t> fileModifiedTime(const std::string& path);

// The Properties window's texts and the state of its "Apply Changes" button. The window keeps
// them between showings; every field starts as "Unknown".
struct PropertiesForm {
  std::string fileName = "Unknown";
  std::string size = "Unknown";
  std::string artist = "Unknown";
  std::string title = "Unknown";
  std::string album = "Unknown";
  std::string genre = "Unknown";
  std::string sampleRate = "Unknown";
  std::string bits = "Unknown";
  std::string dateModified = "Unknown";
  std::string track = "Unknown";
  bool applyEnabled = false;
};

// A file time as the user's locale writes a short date and a long time.
using DateFormatter = std::function<std::string(std::time_t)>;
std::string defaultDateText(std::time_t when);

// Show properties: fills the form from the document. A field that cannot be filled (the source
// file is gone, say) keeps its previous text. A tag box that receives a different text counts as
// edited and enables "Apply Changes".
void fillProperties(PropertiesForm& form, const Document& doc,
                    const DateFormatter& formatDate = defaultDateText);

// A tag box edited by the user.
enum class TagBox { Artist, Title, Album, Genre };
void editTag(PropertiesForm& form, TagBox box, const std::string& text);

// Apply Changes: the four tags from their boxes, and the document marked modified even when
// nothing differs.
void applyProperties(const PropertiesForm& form, Document& doc);

}  // namespace kelvora::fileio
