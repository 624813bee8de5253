/*
 * Splits media command strings into words and builds the pieces of replies. CD times are counted
 * in frames of 1/75 s and shown as mm:ss:ff or tt:mm:ss:ff, file times as whole milliseconds, and
 * result codes become texts. Parsing lower-cases only the verb and the device; every word stays as
 * written.
 */
#include "platform/media_command.h"

#include <algorithm>
#include <cstdio>

#include "core/numeric.h"

namespace kelvora::platform {

namespace {

// Example: open "a b.mp3" alias x gives open, a b.mp3, alias and x. Runs of spaces yield no empty
// words, but an empty pair of quotes yields an empty word.
std::vector<std::string> tokens(const std::string& command) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < command.size()) {
    while (i < command.size() && command[i] == ' ') ++i;
    if (i >= command.size()) break;
    std::string t;
    if (command[i] == '"') {
      const std::size_t end = command.find('"', i + 1);
      t = command.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? command.size() : end + 1;
    } else {
      const std::size_t end = command.find(' ', i);
      t = command.substr(i, end == std::string::npos ? std::string::npos : end - i);
      i = end == std::string::npos ? command.size() : end;
    }
    out.push_back(t);
  }
  return out;
}

// Values outside 0..99 are clamped before formatting, so 7 gives 07 and 150 gives 99.
std::string twoDigits(long v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02ld", std::clamp(v, 0L, 99L));
  return b;
}

}  // namespace

std::string MediaCommand::word(std::size_t i) const {
  return i < words.size() ? toLower(words[i]) : std::string();
}

std::optional<MediaCommand> parseMediaCommand(const std::string& text) {
  MediaCommand c;
  c.words = tokens(text);
  if (c.words.size() < 2) return std::nullopt;
  c.verb = c.word(0);
  c.device = c.word(1);
  return c;
}

// Example: 4575 frames is 4575 / 4500 = 1 minute, 61 % 60 = 1 second and 0 frames, so 01:01:00.
std::string cdTime(long frames) {
  return twoDigits(frames / (60 * kCdFramesPerSecond)) + ":" +
         twoDigits(frames / kCdFramesPerSecond % 60) + ":" + twoDigits(frames % kCdFramesPerSecond);
}

std::string cdTrackTime(int track, long frames) {
  return twoDigits(track) + ":" + cdTime(frames);
}

std::string milliseconds(double seconds) {
  return std::to_string(static_cast<long long>(roundToInt64(seconds * 1000)));
}

std::string mediaErrorText(int code, const std::string& detail) {
  std::string text;
  switch (code) {
    case kMediaOk:
      return "The command was carried out.";
    case kMediaUnknownCommand:
      text = "The media player does not know this command.";
      break;
    case kMediaNotOpen:
      text = "The media device is not open.";
      break;
    case kMediaCannotOpen:
      text = "The media file cannot be opened.";
      break;
    case kMediaNotReady:
      text = "There is no audio CD in the drive, or no drive.";
      break;
    case kMediaBadTrack:
      text = "The track number is not on the disc.";
      break;
    case kMediaBadParameter:
      text = "The media command has a parameter the device does not take.";
      break;
    default:
      text = "The media cannot be played.";
      break;
  }
  // Success returns early above, so only failures get a detail line; kMediaFailed and any unlisted
  // code share the general text.
  if (!detail.empty()) text += "\n" + detail;
  return text;
}

}  // namespace kelvora::platform
