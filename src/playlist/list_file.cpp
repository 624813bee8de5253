#include "playlist/list_file.h"

#include "fileio/atomic_file.h"
#include "fileio/byte_source.h"

namespace kelvora::playlist {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool inQuotes(std::string_view s) {
  return s.size() >= 2 && s.front() == '"' && s.back() == '"';
}

// The entry of one line, or nothing for a blank line.
std::optional<std::string> entryOf(std::string_view line) {
  const auto first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return std::nullopt;
  line.remove_prefix(first);
  if (inQuotes(line)) line = line.substr(1, line.size() - 2);
  if (line.empty()) return std::nullopt;
  return std::string(line);
}

}  // namespace

std::vector<std::string> parseList(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::vector<std::string> tracks;
  while (!text.empty()) {
    const auto end = text.find_first_of("\r\n");
    if (auto entry = entryOf(text.substr(0, end))) tracks.push_back(std::move(*entry));
    if (end == std::string_view::npos) break;
    const std::size_t lineEnd = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    text.remove_prefix(end + lineEnd);
  }
  return tracks;
}

std::string formatList(const std::vector<std::string>& tracks) {
  std::string text;
  for (const std::string& path : tracks) {
    // A mark at the start of the file would be taken for the file's byte order mark.
    const bool guard = !path.empty() && (kBlanks.find(path.front()) != std::string_view::npos ||
                                         inQuotes(path) || path.starts_with(kByteOrderMark));
    text += guard ? '"' + path + '"' : path;
    text += "\r\n";
  }
  return text;
}

std::optional<std::string> unwritableTrack(const std::vector<std::string>& tracks) {
  for (const std::string& path : tracks)
    if (path.find_first_of("\r\n") != std::string::npos) return path;
  return std::nullopt;
}

std::optional<std::vector<std::string>> readList(const std::filesystem::path& path,
                                                 std::string* problem) {
  const auto refuse = [problem](std::string why) {
    if (problem) *problem = std::move(why);
    return std::nullopt;
  };
  // The rules of Open's audio files: anything but a regular file is refused before it is read,
  // so a pipe cannot block and a device cannot fill memory.
  const fileio::FileSource source(path.string());
  if (!source.isOpen()) return refuse(source.failure());
  std::string text;
  std::size_t lineLength = 0;
  std::size_t lineNumber = 1;
  bool afterCr = false;
  char block[1 << 16];
  for (std::uint64_t at = 0; at < source.size();) {
    const std::size_t got = source.read(at, block, sizeof block);
    if (got == 0) break;  // the file has shrunk since it was opened
    // A line no path can fill is not a list's; it is refused as it arrives, whatever follows.
    for (std::size_t i = 0; i < got; ++i) {
      const bool lf = block[i] == '\n';
      if (lf || block[i] == '\r') {
        if (!(lf && afterCr)) ++lineNumber;  // CR LF ends one line
        afterCr = !lf;
        lineLength = 0;
        continue;
      }
      afterCr = false;
      if (++lineLength > kLongestLine) {
        return refuse("Line " + std::to_string(lineNumber) + " is longer than any path (" +
                      std::to_string(kLongestLine) + " bytes): it is not a play list");
      }
    }
    text.append(block, got);
    at += got;
  }
  return parseList(text);
}

std::string writeList(const std::filesystem::path& path, const std::vector<std::string>& tracks) {
  if (const auto bad = unwritableTrack(tracks))
    return "A play list cannot hold a path with a line break: " + *bad;
  if (std::string problem = fileio::targetProblem(path.string()); !problem.empty()) return problem;
  fileio::AtomicFile file(path.string());
  const std::string text = formatList(tracks);
  if (!file.write(text.data(), text.size()) || !file.commit()) return file.error();
  return {};
}

}  // namespace kelvora::playlist
