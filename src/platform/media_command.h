#pragma once
// The command strings of the media layers, apart from any device: the words of a command, the
// layouts of the replies the player reads ("tmsf" positions tt:mm:ss:ff, track lengths mm:ss:ff,
// file times in milliseconds) and the texts of the result codes.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kelvora::platform {

// Result codes of the command-string layer.
enum MediaError : int {
  kMediaOk = 0,
  kMediaUnknownCommand = 1,
  kMediaNotOpen = 2,
  kMediaCannotOpen = 3,
  kMediaNotReady = 4,
  kMediaBadTrack = 5,
  kMediaFailed = 6,
  kMediaBadParameter = 7,
};

inline constexpr int kCdFramesPerSecond = 75;

// A command split into words at spaces; a word in double quotes keeps its spaces (an unclosed
// quote runs to the end). Verbs, aliases and keywords are read without regard to case.
struct MediaCommand {
  std::string verb;    // the first word, lower case
  std::string device;  // the second (an alias, "all", a device type, a file), lower case
  std::vector<std::string> words;  // every word as written, the verb and device included

  // Word `i` in lower case; empty past the end.
  std::string word(std::size_t i) const;
};

// The command in `text`, or nothing when it has fewer than two words.
std::optional<MediaCommand> parseMediaCommand(const std::string& text);

// mm:ss:ff of a count of CD frames; each field is held to 00..99.
std::string cdTime(long frames);
// tt:mm:ss:ff: a track number and a count of CD frames into the track.
std::string cdTrackTime(int track, long frames);
// A file time as whole milliseconds, rounded.
std::string milliseconds(double seconds);

// The text of a result code, with `detail` (what made the command fail) on a line of its own
// below when there is any.
std::string mediaErrorText(int code, const std::string& detail);

}  // namespace kelvora::platform
