/*
 * Makes audio fixtures on disk: encodedTone has ffmpeg render a stereo 44100 Hz sine into a file,
 * and discImage writes raw CD audio and a cue sheet pointing at it. Both write into the given
 * ScratchDir. Only discImage computes its samples here.
 */
#include "support/media_files.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace kelvora::testing {

std::string encodedTone(const ScratchDir& dir, const std::string& name, double seconds, int hz) {
  const std::string path = dir.path(name).string();
  char command[1024];
  // The stdin redirect keeps ffmpeg from reading the terminal, and -y lets it overwrite an
  // existing file of that name.
  std::snprintf(command, sizeof command,
                "ffmpeg -v error -y -f lavfi -i 'sine=frequency=%d:sample_rate=44100:duration=%g' "
                "-ac 2 '%s' </dev/null",
                hz, seconds, path.c_str());
  // Any non-zero status gives an empty path, which the caller checks.
  return std::system(command) == 0 ? path : std::string();
}

std::string discImage(const ScratchDir& dir, const std::vector<int>& trackFrames) {
  constexpr int kFrameBytes = 2352;
  Bytes bin;
  std::string cue = "FILE \"disc.bin\" BINARY\n";
  long start = 0;
  for (std::size_t t = 0; t < trackFrames.size(); ++t) {
    char line[128];
    // The cue time is minutes:seconds:frames at 75 frames per second; a start of 4500 frames gives
    // 01:00:00.
    std::snprintf(line, sizeof line, "  TRACK %02zu AUDIO\n    INDEX 01 %02ld:%02ld:%02ld\n", t + 1,
                  start / 75 / 60, start / 75 % 60, start % 75);
    cue += line;
    const double hz = 500.0 * static_cast<double>(t + 1);
    // A CD frame holds 2352 bytes, and each stereo 16-bit sample frame takes 4 bytes, so one CD
    // frame is 588 sample frames.
    const long samples = static_cast<long>(trackFrames[t]) * kFrameBytes / 4;
    for (long i = 0; i < samples; ++i) {
      const auto v = static_cast<std::int16_t>(
          std::lround(8000 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 44100)));
      putLe(bin, static_cast<std::uint16_t>(v), 2);
      // Left and right get the same value. The sine's phase starts again at zero on each track.
      putLe(bin, static_cast<std::uint16_t>(v), 2);
    }
    start += trackFrames[t];
  }
  dir.write("disc.bin", bin);
  Bytes text(cue.begin(), cue.end());
  return dir.write("disc.cue", text);
}

}  // namespace kelvora::testing
