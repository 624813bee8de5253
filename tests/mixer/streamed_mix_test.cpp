// A mix that reads its tracks a block at a time gives every word a mix of tracks read at their
// load gives: over tracks of different lengths around the read and mix block sizes, levels that
// round ties, clipping, an AIF track's big-endian words, and a track whose file ends early.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mixer/mixer.h"
#include "support/scripted_prompts.h"
#include "support/test_files.h"

namespace kelvora::mixer {
namespace {

using testing::Bytes;

struct TrackSpec {
  std::int64_t frames;
  const char* level;  // both knobs
  bool aif = false;
  std::int64_t cutShort = 0;  // bytes the file lacks of its header's data size
};

struct MixCase {
  const char* name;
  std::vector<TrackSpec> tracks;
};

// Words that change from frame to frame and between tracks, up to full scale.
std::vector<std::int16_t> trackWords(std::size_t k, std::int64_t frames) {
  std::vector<std::int16_t> words(static_cast<std::size_t>(2 * frames));
  std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(k) * 7919u;
  for (auto& w : words) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    w = static_cast<std::int16_t>(x);
  }
  return words;
}

Bytes fileFor(std::size_t k, const TrackSpec& t) {
  const std::vector<std::int16_t> words = trackWords(k, t.frames);
  if (!t.aif) {
    Bytes file = testing::canonicalWav(2, 44100, 16, testing::le16(words));
    file.resize(file.size() - static_cast<std::size_t>(t.cutShort));
    return file;
  }
  Bytes be;
  for (const std::int16_t w : words) {
    be.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(w) >> 8));
    be.push_back(static_cast<std::uint8_t>(w & 0xff));
  }
  return testing::aiff(2, 44100, 16, be);
}

std::vector<std::int16_t> mixed(const MixCase& c, TrackReading reading) {
  testing::ScratchDir dir;
  platform::ScriptedPrompts prompts;
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
  AppState state;
  Tracks tracks;
  Controls controls;
  for (std::size_t k = 0; k < c.tracks.size(); ++k) {
    const TrackSpec& t = c.tracks[k];
    // Appended piece by piece: GCC 12 at -O3 takes "t" + a temporary for an overlapping copy.
    std::string name = "t";
    name += std::to_string(k);
    name += t.aif ? ".aif" : ".wav";
    const std::string path = dir.write(name, fileFor(k, t));
    EXPECT_TRUE(loadTrackFrom(tracks, static_cast<int>(k), services, path, reading).loaded);
    controls[k].selected = true;
    controls[k].lMixVal = controls[k].rMixVal = t.level;
  }
  EXPECT_EQ(mix(state, services, tracks, controls), MixResult::Mixed) << c.name;
  return {state.doc.samples.begin(), state.doc.samples.end()};
}

class StreamedMix : public ::testing::TestWithParam<MixCase> {};

TEST_P(StreamedMix, GivesTheWordsOfAMixOfLoadedTracks) {
  const MixCase& c = GetParam();
  const std::vector<std::int16_t> atLoad = mixed(c, TrackReading::AtLoad);
  const std::vector<std::int16_t> atMix = mixed(c, TrackReading::AtMix);
  ASSERT_EQ(atMix.size(), atLoad.size());
  EXPECT_TRUE(atMix == atLoad);
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, StreamedMix,
    ::testing::Values(
        MixCase{"one short track", {{5, "100"}}},
        MixCase{"lengths around the blocks",
                {{4095, "50"}, {4096, "37.5"}, {65536, "6.25"}, {65537, "99"}, {150001, "12.5"}}},
        MixCase{"loud tracks clip", {{70000, "100"}, {70000, "100"}, {70000, "100"}}},
        MixCase{"an AIF track", {{100000, "33"}, {90000, "25", true}}},
        MixCase{"a file shorter than its header says", {{80000, "50", false, 40001}, {20, "1"}}},
        MixCase{"sixteen tracks", std::vector<TrackSpec>(16, TrackSpec{70001, "6.25"})}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace kelvora::mixer
