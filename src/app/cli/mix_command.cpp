// mix: the 16 Track Mixer's Load for each input, the levels as knob drags, Mix, then Save.

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/file_commands.h"
#include "app/cli/open_save.h"
#include "app/cli/usage.h"
#include "core/numeric.h"
#include "mixer/mixer.h"

namespace kelvora::cli {

namespace {

constexpr const char* kNothingToMix = "There is nothing to mix.";

// Track K's levels from "K:L:R" (K 1..16, L and R knob values); nothing when it does not parse.
struct TrackLevel {
  int track = 0;
  double left = 0;
  double right = 0;
};

// Empty, with `why` saying what is wrong, when the text is not K:L:R in those ranges.
std::optional<TrackLevel> parseTrackLevel(const std::string& text, std::string& why) {
  TrackLevel t;
  const auto colon1 = text.find(':');
  const auto colon2 = colon1 == std::string::npos ? colon1 : text.find(':', colon1 + 1);
  if (colon2 == std::string::npos) {
    why = "not K:L:R: " + text;
    return std::nullopt;
  }
  const std::string_view k(text.data(), colon1);
  const std::string l = text.substr(colon1 + 1, colon2 - colon1 - 1);
  const std::string r = text.substr(colon2 + 1);
  const auto track = numberWithin(k, 1, mixer::kTrackCount, why, true);
  const auto left = track ? numberWithin(l, 0, 100, why) : std::nullopt;
  const auto right = left ? numberWithin(r, 0, 100, why) : std::nullopt;
  if (!right) {
    why = "K:L:R " + text + ": " + why;
    return std::nullopt;
  }
  t.track = static_cast<int>(*track);
  t.left = *left;
  t.right = *right;
  return t;
}

// Loads the inputs and mixes them into the document: false, with why said, when the mixer
// refused.
bool mixInto(AppState& state, platform::Services& services, const std::vector<std::string>& inputs,
             mixer::Controls& controls) {
  mixer::Tracks tracks;
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const auto loaded = mixer::loadTrackFrom(tracks, static_cast<int>(k), services, inputs[k],
                                             mixer::TrackReading::AtMix);
    printReason(loaded.reason);
    if (!loaded.loaded) return false;
    controls[k].selected = true;
  }
  switch (mixer::mix(state, services, tracks, controls)) {
    case mixer::MixResult::Mixed:
      break;
    case mixer::MixResult::Refused:
      for (std::size_t k = 1; k < inputs.size(); ++k)
        if (tracks[static_cast<int>(k)].sampleRate != tracks[0].sampleRate) {
          printReason("Track " + std::to_string(k + 1) + " is " +
                      tracks[static_cast<int>(k)].rateText() + " Hz, track 1 " +
                      tracks[0].rateText() + " Hz");
          break;
        }
      return false;
    case mixer::MixResult::NothingSelected:
      // The window mixes nothing without a word; here the run fails and says so.
      std::cerr << kNothingToMix << '\n';
      printReason(inputs.size() == 1 ? "The track holds no audio"
                                     : "None of the tracks holds any audio");
      return false;
    case mixer::MixResult::OutOfMemory: {
      std::int64_t longest = 0;
      for (std::size_t k = 0; k < inputs.size(); ++k)
        longest = std::max(longest, tracks[static_cast<int>(k)].frames);
      printReason("The mix needs " + std::to_string(4 * longest) + " bytes");
      return false;
    }
  }
  mixer::showMix(state);
  return true;
}

// The levels as knob drags, then the mix saved to `out`. A level of a track with no input is a
// usage error.
int mixFiles(AppState& state, platform::Services& services, const std::string& out,
             const std::vector<std::string>& inputs, const std::vector<TrackLevel>& levels) {
  mixer::Controls controls;
  for (const TrackLevel& level : levels) {
    mixer::RowControls& row = controls[static_cast<std::size_t>(level.track - 1)];
    row.locked = false;
    if (level.track > static_cast<int>(inputs.size()) ||
        !mixer::dragKnob(controls, level.track - 1, mixer::Side::Left, level.left) ||
        !mixer::dragKnob(controls, level.track - 1, mixer::Side::Right, level.right)) {
      std::cerr << "--level " << level.track << ':' << level.left << ':' << level.right
                << ": no such track, or a level outside 0..100\n";
      return kUsageError;
    }
  }
  return actSave(state, services, out, [&] { return mixInto(state, services, inputs, controls); });
}

struct MixOptions {
  std::string out;
  std::vector<std::string> in, levels;
};

}  // namespace

void addMix(CLI::App& app, Commands& commands) {
  auto options = std::make_shared<MixOptions>();
  auto* cmd = app.add_subcommand(
      "mix",
      "Mix 16-bit stereo WAV or AIF files of one sample rate as the 16 Track Mixer does and save "
      "the mix (WAV, or AIF by extension); an existing output file is replaced");
  cmd->add_option("out", options->out, "file to write")->required();
  cmd->add_option("in", options->in, "input files, tracks 1 to 16 in order")
      ->required()
      ->expected(1, mixer::kTrackCount);
  cmd->add_option("--level", options->levels,
                  "K:L:R, repeatable: track K's left and right mix levels in percent, 0 to "
                  "100 (each 100 unless given)")
      ->check(CLI::Validator(
          [](std::string& text) {
            std::string why;
            return parseTrackLevel(text, why) ? std::string() : why;
          },
          "K:L:R"));
  commands.push_back({.app = cmd,
                      .out = &options->out,
                      .run = [options](AppState& state, platform::Services& services) {
                        std::vector<TrackLevel> levels;
                        std::string why;
                        for (const std::string& text : options->levels)
                          levels.push_back(*parseTrackLevel(text, why));
                        return mixFiles(state, services, options->out, options->in, levels);
                      }});
}

}  // namespace kelvora::cli
