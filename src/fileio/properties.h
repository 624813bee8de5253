#pragma once
// The rows of the Properties window: caption and text, as the window shows them.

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

}  // namespace kelvora::fileio
