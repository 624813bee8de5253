#pragma once
// Media fixtures made at test time: MP3 and WMA files by ffmpeg, and an audio-CD image (BIN/CUE)
// written here, whose tracks libcdio and GStreamer's CD sources read as a disc.

#include <string>
#include <vector>

#include "support/test_files.h"

namespace kelvora::testing {

// A sine of `hz` for `seconds` encoded by ffmpeg into `name` (".mp3" or ".wma"); the path, or
// empty when ffmpeg failed.
std::string encodedTone(const ScratchDir& dir, const std::string& name, double seconds,
                        int hz = 1000);

// A disc image of 16-bit stereo 44100 Hz tracks of the given lengths in CD frames (1/75 s); each
// track holds a sine of 500 Hz × its number. The path of the ".cue" file.
std::string discImage(const ScratchDir& dir, const std::vector<int>& trackFrames);

}  // namespace kelvora::testing
