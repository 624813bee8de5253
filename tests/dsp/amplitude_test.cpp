// Amplitude adjust: the per-format arithmetic as rows of a table, equalize that reaches full scale
// and never clips, the lock of the two sliders, and the command's frame (undo, caption, playback).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "document/undo.h"
#include "dsp/amplitude.h"
#include "edit/edit_fixture.h"

namespace kelvora::dsp {
namespace {

using testing::Words;

// An 8-bit word from its two bytes (low: left or earlier sample, high: right or later).
std::int16_t bytes(int low, int high) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(high << 8 | low));
}

struct AmpCase {
  const char* name;
  int bits;
  int channels;
  AmpSettings settings;
  Words in;
  Words out;
};

void PrintTo(const AmpCase& c, std::ostream* os) {
  *os << c.name;
}

const AmpCase kCases[] = {
    // 16-bit levels floor the product; a boosted channel stops at +-32760.
    {"Stereo16Double",
     16,
     2,
     {100, 50, false},
     {20000, 5, -20000, 7, 10000, -3},
     {32760, 5, -32760, 7, 20000, -3}},
    {"Stereo16HalfFloors", 16, 2, {25, 25, false}, {-3, 3, 7, -7}, {-2, 1, 3, -4}},
    {"Stereo16Unchanged", 16, 2, {50, 50, false}, {-32768, 32767, 1, -1}, {-32768, 32767, 1, -1}},
    {"Stereo16RightOnly", 16, 2, {50, 0, false}, {1000, 1000, -5, -5}, {1000, 0, -5, 0}},
    {"Mono16UsesLeftLevel", 16, 1, {100, 0, false}, {20000, 10000, -1}, {32760, 20000, -2}},
    // 8-bit: the excursion from 128 scaled and rounded to even; boosted clips at 0 and 255.
    {"Stereo8Double",
     8,
     2,
     {100, 100, false},
     {bytes(200, 50), bytes(160, 128)},
     {bytes(255, 0), bytes(192, 128)}},
    {"Stereo8Level30", 8, 2, {30, 30, false}, {bytes(138, 118)}, {bytes(134, 122)}},
    // Level 25 halves: 129.5 and 128.5 go to the even neighbour.
    {"Stereo8TiesToEven", 8, 2, {25, 25, false}, {bytes(131, 129)}, {bytes(130, 128)}},
    {"Stereo8Silenced",
     8,
     2,
     {0, 50, false},
     {bytes(0, 0), bytes(255, 255)},
     {bytes(128, 0), bytes(128, 255)}},
    // Both samples of an 8-bit mono word take the left level, as every mono sample does.
    {"Mono8TakesTheLeftLevel", 8, 1, {100, 50, false}, {bytes(160, 160)}, {bytes(192, 192)}},
    // Equalize: each channel on its own largest absolute sample, to 32760 exactly.
    {"Stereo16EqualizeNegativePeak",
     16,
     2,
     {50, 50, true},
     {16384, 100, -20000, -50},
     {26837, 32760, -32760, -16380}},
    // A mono channel is not doubled: its peak reaches 32760, nothing beyond.
    {"Mono16EqualizeNoDoubling", 16, 1, {50, 50, true}, {16384, 4096}, {32760, 8190}},
    {"Mono16EqualizeFullScaleNegative", 16, 1, {50, 50, true}, {-32768, 16384}, {-32760, 16380}},
    {"Stereo16EqualizeSilentChannelKept",
     16,
     2,
     {50, 50, true},
     {0, 100, 0, -200},
     {0, 16380, 0, -32760}},
    // 8-bit equalize: the largest excursion from 128 becomes 127; a silent channel stays.
    {"Stereo8Equalize",
     8,
     2,
     {50, 50, true},
     {bytes(138, 128), bytes(108, 128)},
     {bytes(191, 128), bytes(1, 128)}},
    {"Mono8EqualizeOneGain", 8, 1, {50, 50, true}, {bytes(192, 96)}, {bytes(255, 64)}},
};

class Amplify : public testing::EditTest, public ::testing::WithParamInterface<AmpCase> {};

TEST_P(Amplify, RewritesEverySampleByItsFormatsRule) {
  const AmpCase& c = GetParam();
  load(c.bits, c.channels, c.in);
  applyAmplitude(state, services, c.settings);
  EXPECT_EQ(store(), c.out);
  EXPECT_EQ(state.doc.lastWord, static_cast<std::int64_t>(c.in.size()) - 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, Amplify, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

using AmplifyCommand = testing::EditTest;

// Noise of every size: the largest sample of each channel lands on the limit and none passes it.
TEST_F(AmplifyCommand, EqualizeReachesFullScaleWithoutClipping) {
  std::mt19937 gen(7);
  for (const int range : {3, 900, 20000, 32767}) {
    std::uniform_int_distribution<int> d(-range, range);
    Words in(4000);
    for (auto& w : in) w = static_cast<std::int16_t>(d(gen));
    load(16, 2, in);
    applyAmplitude(state, services, {50, 50, true});
    for (int ch = 0; ch < 2; ++ch) {
      int peakIn = 0, peakOut = 0, atLimit = 0, peaksIn = 0;
      for (std::size_t i = ch; i < in.size(); i += 2) {
        peakIn = std::max(peakIn, std::abs(int{in[i]}));
        peakOut = std::max(peakOut, std::abs(int{state.doc.samples[i]}));
      }
      for (std::size_t i = ch; i < in.size(); i += 2) {
        peaksIn += std::abs(int{in[i]}) == peakIn;
        atLimit += std::abs(int{state.doc.samples[i]}) == 32760;
      }
      EXPECT_EQ(peakOut, 32760) << range;
      EXPECT_EQ(atLimit, peaksIn) << "only the peaks reach the limit, range " << range;
    }
  }
}

// The silent rest of a loaded store is not audio: 8-bit zeros there must not become samples.
TEST_F(AmplifyCommand, LeavesWordsPastTheAudioAlone) {
  load(8, 2, {bytes(138, 138), bytes(138, 138), 0, 0});
  state.doc.audioBytes = 4;
  applyAmplitude(state, services, {30, 30, false});
  EXPECT_EQ(store(), (Words{bytes(134, 134), bytes(134, 134), 0, 0}));
}

TEST_F(AmplifyCommand, UndoRestoresTheSamples) {
  const Words before = testing::ramp(64, 997, -30000);
  load(16, 2, before);
  enableUndo();
  applyAmplitude(state, services, {100, 20, false});
  ASSERT_NE(store(), before);
  EXPECT_EQ(state.undo.undoLabel, kUndoAmplification);
  EXPECT_EQ(document::undo(state, services), document::UndoResult::Restored);
  EXPECT_EQ(store(), before);
}

TEST_F(AmplifyCommand, StopsPlaybackAndMarksTheDocumentEachTime) {
  load(16, 1, {1, 2});
  int stops = 0;
  services.stopPlayback = [&] { ++stops; };
  state.texts.caption = "Kelvora  | File:: a.wav";
  applyAmplitude(state, services, {50, 50, false});
  applyAmplitude(state, services, {50, 50, false});
  EXPECT_EQ(stops, 2);
  EXPECT_EQ(windowCaption(state), "Kelvora  | File:: a.wav*");
  EXPECT_TRUE(state.doc.modified);
  EXPECT_FALSE(state.waitPanelVisible);
}

TEST(AmpPanel, LockedSlidersMoveTogether) {
  AmpPanel p;
  levelChange(p, 0, "70");
  EXPECT_EQ(p.levels[1], "50") << "unlocked, the other slider stays";
  lockToggle(p, true);
  EXPECT_EQ(p.levels[1], "70") << "locking copies left to right";
  levelChange(p, 1, "20");
  EXPECT_EQ(p.levels[0], "20");
  lockToggle(p, false);
  levelChange(p, 0, "90");
  EXPECT_EQ(p.levels[1], "20");
}

TEST(AmpPanel, SliderTextsReadAsWholeLevels) {
  const std::pair<const char*, int> rows[] = {{"50", 50}, {"62.5", 62}, {"63.5", 64}, {"", 0},
                                              {"abc", 0}, {"150", 100}, {"-5", 0}};
  for (const auto& [text, level] : rows) EXPECT_EQ(levelOfText(text), level) << text;
}

}  // namespace
}  // namespace kelvora::dsp
