// Silence, fade in, fade out and smooth on small documents, each case one row: the store before,
// the region and the store after, word for word.

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "edit_fixture.h"

namespace kelvora::edit {
namespace {

using testing::Words;

struct RegionCase {
  const char* name;
  int bits;
  int channels;
  Words before;
  std::int64_t s;
  std::int64_t n;
  bool left;
  bool right;
  const char* word;
  Words after;
};

void PrintTo(const RegionCase& c, std::ostream* os) {
  *os << c.name;
}

const std::int16_t kSilent8 = joinBytes(128, 128);  // -32640

const RegionCase kRegionCases[] = {
    {"FadeInMonoQuarterSteps",
     16,
     1,
     {1000, 1000, 1000, 1000, 1000, 9, 9},
     0,
     4,
     true,
     false,
     "fadein",
     {0, 250, 500, 750, 1000, 9, 9}},
    {"FadeInHalfRoundsToEvenDown",
     16,
     1,
     {9, 9, 5, 9, 9},
     0,
     4,
     true,
     false,
     "fadein",
     {0, 2, 2, 7, 9}},
    {"FadeInHalfRoundsToEvenUp",
     16,
     1,
     {9, 9, 7, 9, 9},
     0,
     4,
     true,
     false,
     "fadein",
     {0, 2, 4, 7, 9}},
    {"FadeOutStereoRightHalfStepBehind",
     16,
     2,
     Words(10, 1000),
     2,
     4,
     true,
     true,
     "fadeout",
     {1000, 1000, 1000, 750, 500, 250, 0, 1000, 1000, 1000}},
    {"FadeInStereoRightHalfStepBehind",
     16,
     2,
     Words(10, 1000),
     2,
     4,
     true,
     true,
     "fadein",
     {1000, 1000, 0, 250, 500, 750, 1000, 1000, 1000, 1000}},
    {"FadeOutLeftOnly",
     16,
     2,
     Words(10, 1000),
     2,
     4,
     true,
     false,
     "fadeout",
     {1000, 1000, 1000, 1000, 500, 1000, 0, 1000, 1000, 1000}},
    {"SmoothMonoStraightLine",
     16,
     1,
     {0, 7, 7, 7, 100, 5, 5},
     4,
     4,
     true,
     false,
     "filter",
     {0, 25, 50, 75, 100, 5, 5}},
    {"SmoothStereoBothChannels",
     16,
     2,
     {0, 200, 9, 9, 100, 0, 9, 9, 9, 9, 9, 9},
     8,
     4,
     true,
     true,
     "filter",
     {0, 200, 50, 100, 100, 0, 9, 9, 9, 9, 9, 9}},
    // The region would start four words before word 0: it is clipped to the store.
    {"SmoothClippedAtStoreStart",
     16,
     1,
     {10, 99, 30, 40, 50},
     2,
     4,
     true,
     false,
     "filter",
     {10, 20, 30, 40, 50}},
    // ... and past the last word.
    {"SmoothClippedAtStoreEnd",
     16,
     1,
     {0, 9, 9, 9, 9, 50},
     4,
     6,
     true,
     false,
     "filter",
     {0, 10, 20, 30, 40, 50}},
    // Low bytes run 0, 25, ... 100; each high byte (the later sample) lies halfway to the next
    // low byte, and the last word's high byte, past the line's end, stays.
    {"SmoothEightBitMonoHighBytesOnTheLine",
     8,
     1,
     {joinBytes(0, 0), joinBytes(255, 9), joinBytes(0, 9), joinBytes(255, 9), joinBytes(77, 100),
      joinBytes(1, 1)},
     0,
     8,
     true,
     false,
     "filter",
     {joinBytes(12, 0), joinBytes(38, 25), joinBytes(62, 50), joinBytes(88, 75), joinBytes(77, 100),
      joinBytes(1, 1)}},
    // A slope below half a step never moves the rounded running value.
    {"SmoothEightBitGentleSlopeStaysFlat",
     8,
     2,
     {joinBytes(9, 100), joinBytes(9, 7), joinBytes(9, 7), joinBytes(9, 7), joinBytes(9, 101)},
     0,
     8,
     true,
     false,
     "filter",
     {joinBytes(9, 100), joinBytes(9, 100), joinBytes(9, 100), joinBytes(9, 100),
      joinBytes(9, 100)}},
    {"SilenceStereoLeftThreeRightTwo",
     16,
     2,
     Words(12, 7),
     2,
     6,
     true,
     true,
     "silence",
     {7, 7, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7}},
    {"SilenceMono", 16, 1, Words(8, 7), 2, 4, true, false, "silence", {7, 7, 0, 0, 0, 7, 7, 7}},
    {"SilenceEightBitMono",
     8,
     1,
     Words(8, 7),
     4,
     8,
     true,
     false,
     "silence",
     {7, 7, kSilent8, kSilent8, kSilent8, 7, 7, 7}},
    // The right pass starts one word later than the left one would.
    {"SilenceEightBitStereoRight",
     8,
     2,
     Words(6, joinBytes(5, 6)),
     0,
     8,
     false,
     true,
     "silence",
     {joinBytes(5, 6), joinBytes(128, 6), joinBytes(128, 6), joinBytes(128, 6), joinBytes(5, 6),
      joinBytes(5, 6)}},
    {"FadeInEightBitStereoLeftEndsShortOfFull",
     8,
     2,
     Words(6, joinBytes(5, 228)),
     0,
     8,
     true,
     false,
     "fadein",
     {joinBytes(5, 128), joinBytes(5, 153), joinBytes(5, 178), joinBytes(5, 228), joinBytes(5, 228),
      joinBytes(5, 228)}},
};

class RegionOperation : public testing::EditTest,
                        public ::testing::WithParamInterface<RegionCase> {};

TEST_P(RegionOperation, ChangesExactlyTheRegion) {
  const RegionCase& c = GetParam();
  load(c.bits, c.channels, c.before);
  mark(c.s, c.n, c.left, c.right);
  run(c.word);
  EXPECT_EQ(store(), c.after);
  EXPECT_EQ(state.doc.lastWord, static_cast<std::int64_t>(c.before.size()) - 1);
  EXPECT_TRUE(state.doc.modified);
  EXPECT_EQ(windowCaption(state), "Kelvora*");
}

INSTANTIATE_TEST_SUITE_P(Rows, RegionOperation, ::testing::ValuesIn(kRegionCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ZoomCase {
  const char* name;
  int channels;
  std::int64_t spanBefore;
  std::int64_t n;
  std::int64_t spanAfter;
  std::int64_t viewStartAfter;
};

const ZoomCase kZoomCases[] = {
    {"NarrowViewUnchanged", 2, 99, 44100, 99, 0},
    {"StereoSecondIsHalfASecond", 2, 1000, 44100, 500, 100},
    {"MonoSecondIsASecond", 1, 1000, 44100, 1000, 100},
    // n x 500 leaves the 32-bit range: the start moves, the span stays.
    {"OverflowKeepsSpan", 2, 1000, 5'000'000, 1000, 100},
};

class Zoom : public testing::EditTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(Zoom, SpanFollowsTheRegion) {
  const ZoomCase& c = GetParam();
  load(16, c.channels, Words(200, 1));
  state.view.spanMs = c.spanBefore;
  mark(100, c.n, true, c.channels == 2);
  run("zoom");
  EXPECT_EQ(state.view.spanMs, c.spanAfter);
  EXPECT_EQ(state.view.viewStart, c.viewStartAfter);
  EXPECT_FALSE(state.doc.modified);
  EXPECT_EQ(windowCaption(state), "Kelvora");
}

// An 8-bit region's start counts bytes; the view starts at its word.
TEST_F(Zoom, EightBitViewStartsAtTheRegionsWord) {
  load(8, 2, Words(200, 1));
  mark(100, 88200, true, true);
  run("zoom");
  EXPECT_EQ(state.view.viewStart, 50);
  EXPECT_EQ(state.view.spanMs, 1000);
}

INSTANTIATE_TEST_SUITE_P(Rows, Zoom, ::testing::ValuesIn(kZoomCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvora::edit
