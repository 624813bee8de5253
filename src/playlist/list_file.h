#pragma once
// The ".plf" file: plain text, one track path per line, each line ending in CR LF.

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

// The entries of the file at `path`, or nothing when it cannot be read.
std::optional<std::vector<std::string>> readList(const std::filesystem::path& path);

// Writes the list to `path`, replacing the file only once the new one is complete. Returns why
// it could not, or an empty text.
std::string writeList(const std::filesystem::path& path, const std::vector<std::string>& tracks);

}  // namespace kelvora::playlist
