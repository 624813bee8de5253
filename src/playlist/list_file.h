#pragma once
// The ".plf" file: plain text, one track path per line, each line ending in CR LF.

#include <climits>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvora::playlist {

// The entries of a list file's text. Lines end at CR LF, LF or CR (a comma is part of a path);
// leading blanks are skipped, an entry between double quotes is read without them, and blank
// lines hold no entry.
std::vector<std::string> parseList(std::string_view text);

// The text of a list: each path and CR LF. A path that the reader would change (leading blanks,
// surrounding quotes) is written between quotes, so it reads back as it was.
std::string formatList(const std::vector<std::string>& tracks);

// A path that no line can hold (it contains a line end), or nothing when every one can.
std::optional<std::string> unwritableTrack(const std::vector<std::string>& tracks);

// The longest line a list holds: the longest path the system allows.
inline constexpr std::size_t kLongestLine = PATH_MAX;

// The entries of the file at `path`, or nothing when it is not read as a list, with why in
// `problem`: it cannot be opened, it is not a regular file (a folder, a pipe, a device), or a line
// is longer than any path.
std::optional<std::vector<std::string>> readList(const std::filesystem::path& path,
                                                 std::string* problem = nullptr);

// Writes the list to `path`, replacing the file only once the new one is complete. Returns why
// it could not, or an empty text.
std::string writeList(const std::filesystem::path& path, const std::vector<std::string>& tracks);

}  // namespace kelvora::playlist
