/*
 * Tests how presses and drags on the two scope views turn into a marked region. beginOrClear
 * starts a box at the pressed x, or clears one that is showing, and extend then widens it while
 * yielding to the loop and returning the lines to raise. handOff, and markRange without any
 * window, convert the box or the times into selStart and selLength, counted in words or in bytes
 * for 8-bit audio. awaitEditCommand then yields until the palette sets a command or is closed. The
 * tests rely on a view width of 10815 twips, so x = 5407.5 is the middle of the view.
 */
#include "scope/selection.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "scope/navigation.h"
#include "scope_fixture.h"

namespace kelvora::testing {
namespace {

using scope::Raise;
using scope::View;

// One second of 16-bit stereo 44100 Hz audio in view from word 0, unless a test says otherwise.
class ScopeSelection : public ScopeTest {
 protected:
  // Ten seconds are loaded so that one-second views from nonzero starts still fall inside the
  // audio.
  void SetUp() override {
    load(2, 16, 44100, 10);
    state.view.spanMs = 1000;
  }
};

// View is the view that was pressed, y is the height of the press, and left and right are the
// boxes expected to show.
struct PressCase {
  View view;
  double y;
  bool left;
  bool right;
};
void PrintTo(const PressCase& c, std::ostream* os) {
  *os << (c.view == View::Left ? "left" : "right") << " view y " << c.y;
}

class ScopeSelectionPress : public ScopeSelection,
                            public ::testing::WithParamInterface<PressCase> {};

// Each view marks both channels when the press lies within about 700 twips of the other view: up
// to y 800 in the left view, and from below y 1500 in the right view.
TEST_P(ScopeSelectionPress, APressNearTheOtherViewMarksBothChannels) {
  const PressCase& c = GetParam();
  const Raise raise = scope::beginOrClear(state, scope, c.view, 1000.5, c.y);
  EXPECT_EQ(state.sel.lBoxVisible, c.left);
  EXPECT_EQ(state.sel.rBoxVisible, c.right);
  EXPECT_DOUBLE_EQ(state.sel.boxLeft, 1000.5);
  EXPECT_DOUBLE_EQ(state.sel.boxWidth, 50);
  // The anchor is the press x rounded half to even, and later box widths are measured from it.
  EXPECT_EQ(scope.anchor, 1000);  // 1000.5 rounds to even
  EXPECT_TRUE(raise.empty());
}

// The cases sit just either side of each threshold: 800 and 801 in the left view, 1499 and 1500 in
// the right view.
INSTANTIATE_TEST_SUITE_P(Heights, ScopeSelectionPress,
                         ::testing::Values(PressCase{View::Left, 100, true, false},
                                           PressCase{View::Left, 800, true, false},
                                           PressCase{View::Left, 801, true, true},
                                           PressCase{View::Right, 1499, true, true},
                                           PressCase{View::Right, 1500, false, true},
                                           PressCase{View::Right, 2200, false, true}));

struct StartLabelCase {
  int channels;
  int bits;
  View view;
  std::int64_t viewStart;
  double x;
  std::string text;
};
void PrintTo(const StartLabelCase& c, std::ostream* os) {
  *os << c.channels << "ch " << c.bits << "-bit " << (c.view == View::Left ? "left" : "right")
      << " from " << c.viewStart << " x " << c.x;
}

class ScopeStartLabel : public ScopeTest, public ::testing::WithParamInterface<StartLabelCase> {};

// buffStartTime shows the time of the pressed x as " m: s", with the seconds trimmed of trailing
// zeros.
TEST_P(ScopeStartLabel, BufferStartTime) {
  const StartLabelCase& c = GetParam();
  load(c.channels, c.bits, 44100, 100);
  state.view.spanMs = 1000;
  state.view.viewStart = c.viewStart;
  scope::beginOrClear(state, scope, c.view, c.x, c.view == View::Left ? 100 : 2000);
  EXPECT_EQ(state.sel.buffStartTime, c.text);
}

// In 16-bit stereo 88200 words make one second, so 5'292'000 words is 60 s, and 60.5 s reads " 1:
// 0.5". 8-bit stereo packs both channels into one word, so 44100 words is 1 s.
INSTANTIATE_TEST_SUITE_P(
    Positions, ScopeStartLabel,
    ::testing::Values(StartLabelCase{2, 16, View::Left, 0, 5407.5, " 0: 0.5"},
                      StartLabelCase{2, 16, View::Right, 0, 5407.5, " 0: 0.5"},
                      StartLabelCase{2, 16, View::Left, 5'292'000, 5407.5, " 1: 0.5"},
                      StartLabelCase{2, 16, View::Left, 0, 675.9375,
                                     " 0: 0.062"},  // 0.0625, ties to even
                      StartLabelCase{2, 16, View::Left, 0, 0, " 0: 0"},
                      StartLabelCase{2, 8, View::Left, 44100, 5407.5, " 0: 1.5"},
                      StartLabelCase{2, 8, View::Right, 44100, 5407.5, " 0: 1.5"},
                      // Mono: a word is one 16-bit sample or two 8-bit ones.
                      StartLabelCase{1, 16, View::Left, 44100, 5407.5, " 0: 1.5"},
                      StartLabelCase{1, 16, View::Left, 0, 10815, " 0: 1"},
                      StartLabelCase{1, 8, View::Left, 44100, 5407.5, " 0: 2.5"}));

// The first press at y 900 marks both channels, so the second press finds the left view marked.
TEST_F(ScopeSelection, APressOnAMarkedLeftViewClearsTheMarking) {
  scope::beginOrClear(state, scope, View::Left, 2000, 900);
  ASSERT_FALSE(state.sel.buffStartTime.empty());
  const Raise raise = scope::beginOrClear(state, scope, View::Left, 5000, 100);
  EXPECT_FALSE(state.sel.lBoxVisible);
  EXPECT_FALSE(state.sel.rBoxVisible);
  EXPECT_EQ(state.sel.buffStartTime, "");
  // The raise 0 to 249 covers every drawn segment, so the area the box covered is repainted.
  EXPECT_EQ(raise.first, 0);
  EXPECT_EQ(raise.last, 249);
  EXPECT_DOUBLE_EQ(state.sel.boxLeft, 2000);  // the hidden boxes keep their place
}

// The label keeps the old box position, 0.5 s into the view, but uses the new viewStart, so it
// reads 1.5 s.
TEST_F(ScopeSelection, APressOnAMarkedRightViewShowsTheOldStartAtTheCurrentView) {
  scope::beginOrClear(state, scope, View::Right, 5407.5, 2000);
  EXPECT_EQ(state.sel.buffStartTime, " 0: 0.5");
  state.view.viewStart = 88200;  // one second later
  const Raise raise = scope::beginOrClear(state, scope, View::Right, 100, 2000);
  EXPECT_FALSE(state.sel.lBoxVisible);
  EXPECT_FALSE(state.sel.rBoxVisible);
  EXPECT_EQ(state.sel.buffStartTime, " 0: 1.5");
  EXPECT_EQ(raise.last, 249);
}

// Only the right box shows, so a press on the left view begins a new left box instead of clearing.
TEST_F(ScopeSelection, APressOnTheUnmarkedViewStartsAgain) {
  scope::beginOrClear(state, scope, View::Right, 3000, 2000);  // right channel only
  const Raise raise = scope::beginOrClear(state, scope, View::Left, 4000, 100);
  EXPECT_TRUE(state.sel.lBoxVisible);
  EXPECT_FALSE(state.sel.rBoxVisible);
  EXPECT_DOUBLE_EQ(state.sel.boxLeft, 4000);
  EXPECT_TRUE(raise.empty());
}

// Widths are measured from the anchor 1000, not from 1000.4. Moves to 50 twips or less, and moves
// to the left of the anchor, leave the width at 50.
TEST_F(ScopeSelection, TheBoxWidensOnlyPastFiftyTwips) {
  scope::beginOrClear(state, scope, View::Left, 1000.4, 100);
  for (const double x : {1040.0, 1050.0, 900.0}) {
    EXPECT_TRUE(scope::extend(state, scope, services, View::Left, x).empty()) << x;
    EXPECT_DOUBLE_EQ(state.sel.boxWidth, 50) << x;
  }
  // A move that does not widen the box gives no yield, and each widening gives exactly one.
  EXPECT_EQ(loop.yields, 0);
  scope::extend(state, scope, services, View::Left, 1051);
  EXPECT_DOUBLE_EQ(state.sel.boxWidth, 51);
  scope::extend(state, scope, services, View::Left, 20000);  // clamped to the view
  // 10815 minus the anchor 1000 is the widest the box can be.
  EXPECT_DOUBLE_EQ(state.sel.boxWidth, 9815);
  EXPECT_EQ(loop.yields, 2);
}

// The box start at x 0 maps to viewStart, 1000, so the earlier selStart of 777 is replaced.
TEST_F(ScopeSelection, ExtendingOnTheLeftSetsStartSizeAndAnInterimLength) {
  state.view.spanMs = 10000;
  state.view.viewStart = 1000;
  state.sel.selStart = 777;
  scope::beginOrClear(state, scope, View::Left, 0, 100);
  scope::extend(state, scope, services, View::Left, 10815);
  EXPECT_EQ(state.sel.selStart, 1000);
  EXPECT_EQ(state.sel.selLength, 5);  // 10 s, halved; the hand-off counts it in words
  EXPECT_EQ(state.sel.bufftime, " 0: 10");
}

// A right-view drag leaves selStart alone and only sets the interim length and the time label.
TEST_F(ScopeSelection, ExtendingOnTheRightLeavesTheStart) {
  state.view.spanMs = 10000;
  state.sel.selStart = 777;
  scope::beginOrClear(state, scope, View::Right, 0, 2000);
  scope::extend(state, scope, services, View::Right, 5407.5);
  EXPECT_EQ(state.sel.selStart, 777);
  EXPECT_EQ(state.sel.selLength, 2);  // 5 s integer-divided by 2
  EXPECT_EQ(state.sel.bufftime, " 0: 5");
}

// In mono a 100 s span over the full width reads " 1: 40", and the interim length is a quarter of
// the seconds, 25.
TEST_F(ScopeSelection, BufferSizeOfLongAndMonoSelections) {
  load(1, 16, 44100, 200);
  state.view.spanMs = 100000;
  scope::beginOrClear(state, scope, View::Left, 0, 100);
  scope::extend(state, scope, services, View::Left, 10815);
  EXPECT_EQ(state.sel.bufftime, " 1: 40");
  EXPECT_EQ(state.sel.selLength, 25);  // mono: 100 quartered
}

// The handler records what the loop sees at each yield, which shows the order in which extend
// updates the box and the label.
TEST_F(ScopeSelection, OtherEventsSeeTheLeftDragCompleteAndTheRightDragHalfway) {
  scope::beginOrClear(state, scope, View::Left, 0, 100);
  std::string seen;
  double widthSeen = 0;
  loop.onYield = [&] {
    seen = state.sel.bufftime;
    widthSeen = state.sel.boxWidth;
  };
  scope::extend(state, scope, services, View::Left, 1081.5);
  // On the left the label is already updated when the loop yields: 1081.5 / 10815 of 1 s is 0.1 s.
  EXPECT_EQ(seen, " 0: 0.1");
  EXPECT_DOUBLE_EQ(widthSeen, 1081.5);

  state.sel.bufftime = "old";
  scope::extend(state, scope, services, View::Right, 2163);
  // On the right the width is set before the yield but the label only after it, so the yield still
  // sees "old".
  EXPECT_EQ(seen, "old");
  EXPECT_DOUBLE_EQ(widthSeen, 2163);
  EXPECT_EQ(state.sel.bufftime, " 0: 0.2");
}

TEST_F(ScopeSelection, LinesNearTheRightEdgeAreRaised) {
  scope::beginOrClear(state, scope, View::Left, 1000, 100);
  // Right edge at 2000: segment 47. Nothing was raised before, so 39..2 is empty.
  EXPECT_TRUE(scope::extend(state, scope, services, View::Left, 2000).empty());
  EXPECT_EQ(scope.lastRaised, 47);
  // The move from segment 47 to 49 raises 41 through 49, which reaches back below the segment
  // raised before.
  const Raise next = scope::extend(state, scope, services, View::Left, 2100);  // segment 49
  EXPECT_EQ(next.first, 41);
  EXPECT_EQ(next.last, 49);
  // A jump to the view's edge (segment 252) raises nothing; the next step raises up to 249.
  EXPECT_TRUE(scope::extend(state, scope, services, View::Left, 10815).empty());
  // Segment numbers can pass 249, but the range raised stops at the last drawn segment.
  const Raise edge = scope::extend(state, scope, services, View::Left, 10815);
  EXPECT_EQ(edge.first, 244);
  EXPECT_EQ(edge.last, 249);
}

struct HandOffCase {
  int channels;
  int bits;
  View view;
  std::int64_t viewStart;
  std::int64_t selStart;
  std::int64_t selLength;
};
void PrintTo(const HandOffCase& c, std::ostream* os) {
  *os << c.channels << "ch " << c.bits << "-bit " << (c.view == View::Left ? "left" : "right")
      << " from " << c.viewStart;
}

class ScopeHandOff : public ScopeTest, public ::testing::WithParamInterface<HandOffCase> {};

// Half the view from its middle for a tenth of it: 0.5 s in, 0.1 s long.
TEST_P(ScopeHandOff, RegionInWordsFromTheBox) {
  // The box from 5407.5 to 6489 covers 0.5 s to 0.6 s of the view. The x and y passed to handOff
  // only place the palette and do not change the region.
  const HandOffCase& c = GetParam();
  load(c.channels, c.bits, 44100, 10);
  state.view.spanMs = 1000;
  state.view.viewStart = c.viewStart;
  state.sel.boxLeft = 5407.5;
  state.sel.boxWidth = 1081.5;
  state.sel.lBoxVisible = true;
  scope::handOff(state, c.view, 5500, 700);
  EXPECT_EQ(state.sel.selStart, c.selStart);
  EXPECT_EQ(state.sel.selLength, c.selLength);
}

// The start is viewStart plus the box offset in words: 0.5 s is 44100 words in 16-bit stereo and
// 22050 in mono, plus 1000. For 8-bit audio the viewStart term is doubled, so 100 becomes 200.
INSTANTIATE_TEST_SUITE_P(Formats, ScopeHandOff,
                         ::testing::Values(HandOffCase{2, 16, View::Left, 0, 44100, 8820},
                                           HandOffCase{2, 16, View::Right, 0, 44100, 8820},
                                           HandOffCase{2, 16, View::Left, 1000, 45100, 8820},
                                           HandOffCase{1, 16, View::Left, 1000, 23050, 4410},
                                           // 8-bit: the start counts bytes, twice the word index.
                                           HandOffCase{2, 8, View::Left, 100, 44300, 8820},
                                           HandOffCase{2, 8, View::Right, 100, 44300, 8820},
                                           HandOffCase{1, 8, View::Left, 100, 22250, 4410}));

// handOff clears any command left from an earlier edit before the palette is shown.
TEST_F(ScopeSelection, TheHandOffEmptiesTheCommandAndPlacesThePalette) {
  state.sel.editCommand = "cut";
  scope::beginOrClear(state, scope, View::Left, 5407.5, 100);
  const scope::PalettePlace left = scope::handOff(state, View::Left, 5407.5, 100);
  EXPECT_EQ(state.sel.editCommand, "");
  // The left view places the palette 600 twips right of the press and 1000 below it, so 5407.5 and
  // 100 give 6007.5 and 1100.
  EXPECT_DOUBLE_EQ(left.left, 6007.5);
  EXPECT_DOUBLE_EQ(left.top, 1100);
  const scope::PalettePlace right = scope::handOff(state, View::Right, 200, 1500);
  EXPECT_DOUBLE_EQ(right.left, 800);
  // In the right view the top is 3000 below the press: 1500 becomes 4500.
  EXPECT_DOUBLE_EQ(right.top, 4500);
}

// The palette acts after some yields of the wait: it sets a command or is closed.
TEST_F(ScopeSelection, TheEditPaletteWaitYieldsUntilACommandOrTheClose) {
  struct Case {
    const char* name;
    int actAfter;         // yields before the palette acts
    const char* command;  // what the palette sets; empty: it is closed instead
    const char* result;
  };
  // A palette closed without a command yields "quit", and a command that is already set returns at
  // once with no yield.
  const Case cases[] = {
      {"cut after three yields", 3, "cut", "cut"},
      {"closed after two yields", 2, "", "quit"},
      {"closed at once", 0, "", "quit"},
      {"already chosen", 0, "copy", "copy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.sel.editCommand.clear();
    loop.yields = 0;
    bool open = true;
    // act either sets the command or closes the palette, and the callback passed to
    // awaitEditCommand reads the open flag.
    auto act = [&] {
      if (*c.command != '\0')
        state.sel.editCommand = c.command;
      else
        open = false;
    };
    // A case with actAfter 0 acts before the wait starts, so the wait must not yield at all.
    if (c.actAfter == 0) act();
    // A yield after the command is set would mean the wait missed it.
    loop.onYield = [&] {
      EXPECT_TRUE(state.sel.editCommand.empty()) << "a yield after the palette chose";
      if (loop.yields == c.actAfter) act();
    };
    scope::awaitEditCommand(state, loop, [&] { return open; });
    EXPECT_EQ(state.sel.editCommand, c.result);
    EXPECT_EQ(loop.yields, c.actAfter);
  }
}

// Clearing hides the boxes but keeps their geometry, so a later handOff still reads it.
TEST_F(ScopeSelection, AHandOffWithNothingMarkedUsesTheHiddenBoxes) {
  scope::beginOrClear(state, scope, View::Left, 5407.5, 100);  // anchor 5408
  scope::extend(state, scope, services, View::Left, 5408 + 1081.5);
  scope::beginOrClear(state, scope, View::Left, 0, 100);  // clears
  // 44100 and 8820 match the start and length of the box dragged before the clear.
  scope::handOff(state, View::Left, 0, 0);
  EXPECT_FALSE(state.sel.lBoxVisible);
  EXPECT_EQ(state.sel.selStart, 44100);
  EXPECT_EQ(state.sel.selLength, 8820);
}

struct MarkCase {
  int channels;
  int bits;
  scope::Marked marked;
  double startMs;
  double lengthMs;
  std::int64_t selStart;
  std::int64_t selLength;
  bool left;
  bool right;
};
void PrintTo(const MarkCase& c, std::ostream* os) {
  *os << c.channels << "ch " << c.bits << "-bit " << c.startMs << "+" << c.lengthMs;
}

class ScopeMarkRange : public ScopeTest, public ::testing::WithParamInterface<MarkCase> {};

// A range marked without a window gives the words a hand-off gives over a view of that range.
TEST_P(ScopeMarkRange, RegionInWordsFromTimes) {
  const MarkCase& c = GetParam();
  load(c.channels, c.bits, 44100, 10);
  state.view.spanMs = 4000;
  state.view.viewStart = 6;
  state.sel.editCommand = "cut";
  // markRange sets the region and which boxes show, and leaves the view and the command as they
  // were.
  scope::markRange(state, c.startMs, c.lengthMs, c.marked);
  EXPECT_EQ(state.sel.selStart, c.selStart);
  EXPECT_EQ(state.sel.selLength, c.selLength);
  EXPECT_EQ(state.sel.lBoxVisible, c.left);
  EXPECT_EQ(state.sel.rBoxVisible, c.right);
  EXPECT_EQ(state.view.spanMs, 4000);  // the view stays
  EXPECT_EQ(state.view.viewStart, 6);
  EXPECT_EQ(state.sel.editCommand, "cut");
}

// 1000 ms is 88200 words in 16-bit stereo, and 200 ms is 17640. In mono only the left box shows,
// whatever the Marked value. A zero length gives a point.
INSTANTIATE_TEST_SUITE_P(
    Formats, ScopeMarkRange,
    ::testing::Values(
        MarkCase{2, 16, scope::Marked::Both, 1000, 200, 88200, 17640, true, true},
        MarkCase{2, 16, scope::Marked::Left, 1000, 200, 88200, 17640, true, false},
        MarkCase{2, 16, scope::Marked::Right, 1000, 200, 88200, 17640, false, true},
        MarkCase{2, 16, scope::Marked::Both, 500, 0, 44100, 0, true, true},  // a point
        MarkCase{1, 16, scope::Marked::Both, 1000, 200, 44100, 8820, true, false},
        // 8-bit: the start counts bytes, twice the word index; a mono word holds two samples.
        MarkCase{2, 8, scope::Marked::Both, 1000, 200, 88200, 17640, true, true},
        MarkCase{1, 8, scope::Marked::Left, 1000, 200, 44100, 8820, true, false}));

// markRange also writes both time labels, for the start and for the length, in the " m: s" form.
TEST_F(ScopeSelection, MarkedRangeFillsBothLabels) {
  scope::markRange(state, 1500, 250, scope::Marked::Both);
  EXPECT_EQ(state.sel.buffStartTime, " 0: 1.5");
  EXPECT_EQ(state.sel.bufftime, " 0: 0.25");
}

}  // namespace
}  // namespace kelvora::testing
