/*
 * Checks the scope's navigation commands: zoom, vertical scale, scrolling, start and span typed in
 * time boxes, auto scale and slider dragging. Each test loads a document through the fixture's
 * load (channels, bits, rate, seconds) and sets fields of state.view. It then calls one scope
 * function and checks both the view and the redrawn scope.frame: labels, bar tops and the slider's
 * place. Parameterised suites name each case with its PrintTo.
 */
#include "scope/navigation.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "scope/render.h"
#include "scope_fixture.h"

namespace kelvora::testing {
namespace {

using scope::TimeBoxes;

class ScopeNavigation : public ScopeTest {};

// One zoom-in case: the span before and after, and whether zoomIn reports the cursors sent home.
struct ZoomInCase {
  std::int64_t before;
  std::int64_t after;
  bool cursorsHome;
};
void PrintTo(const ZoomInCase& c, std::ostream* os) {
  *os << c.before << " ms";
}

class ScopeZoomIn : public ScopeTest, public ::testing::WithParamInterface<ZoomInCase> {};

// zoomIn halves the span, rounding halves to even (25 gives 12; 15 gives 7.5, then 8), and never
// goes below 10 ms. From 2000 it reports false; autoTrack is always the opposite of what it
// reports. The ms box shows after % 1000, so 1000 shows "0".
TEST_P(ScopeZoomIn, HalvesTheSpanNotBelowTenMs) {
  load(2, 16, 44100, 10);
  state.view.spanMs = GetParam().before;
  const bool cursorsHome = scope::zoomIn(state, scope);
  EXPECT_EQ(state.view.spanMs, GetParam().after);
  EXPECT_EQ(cursorsHome, GetParam().cursorsHome);
  EXPECT_EQ(state.view.autoTrack, !GetParam().cursorsHome);
  EXPECT_EQ(scope.frame.spanBoxes.ms, std::to_string(GetParam().after % 1000));
}

INSTANTIATE_TEST_SUITE_P(Spans, ScopeZoomIn,
                         ::testing::Values(ZoomInCase{2000, 1000, false},
                                           ZoomInCase{1000, 500, true},
                                           ZoomInCase{25, 12, true},  // 12.5 to even
                                           ZoomInCase{15, 10, true},  // 7.5 gives 8, then 10
                                           ZoomInCase{10, 10, true}));

// Zooming in from 1000 turns autoTrack off, and zooming back out to 2000 does not turn it on
// again.
TEST_F(ScopeNavigation, ZoomingOutAgainLeavesAutoTrackOff) {
  load(2, 16, 44100, 10);
  state.view.spanMs = 1000;
  EXPECT_TRUE(scope::zoomIn(state, scope));
  scope::zoomOut(state, scope);
  scope::zoomOut(state, scope);
  EXPECT_EQ(state.view.spanMs, 2000);
  EXPECT_FALSE(state.view.autoTrack);
}

// Each zoom out doubles the span, capped at the document's length: 4000, then 8000, then 10,000,
// then stays. At full span the slider fills the whole 8775-twip bar. With a 2.5 s length, 2000
// becomes 2500, not 4000.
TEST_F(ScopeNavigation, ZoomOutStopsAtTheDocumentsLength) {
  load(2, 16, 44100, 10);
  state.view.spanMs = 4000;
  std::vector<std::int64_t> spans;
  for (int i = 0; i < 3; ++i) {
    scope::zoomOut(state, scope);
    spans.push_back(state.view.spanMs);
  }
  EXPECT_EQ(spans, (std::vector<std::int64_t>{8000, 10000, 10000}));
  EXPECT_DOUBLE_EQ(scope.frame.sliderWidth, 8775);

  state.doc.lengthSeconds = 2.5f;
  state.view.spanMs = 2000;
  scope::zoomOut(state, scope);
  EXPECT_EQ(state.view.spanMs, 2500);
}

// From 30, scaling down halves with rounding (15, then 7.5 gives 8) to a floor of 1. Scaling up
// doubles to a cap of 30. The top label and the bottom label (index 11) follow the scale.
TEST_F(ScopeNavigation, ScaleStepsDownAndBackUp) {
  load(2, 16, 44100, 1);
  std::vector<int> down;
  for (int i = 0; i < 6; ++i) {
    scope::scaleDown(state, scope);
    down.push_back(state.view.vScale);
  }
  EXPECT_EQ(down, (std::vector<int>{15, 8, 4, 2, 1, 1}));
  EXPECT_EQ(scope.frame.ampLabels[0], " 1K");
  std::vector<int> up;
  for (int i = 0; i < 6; ++i) {
    scope::scaleUp(state, scope);
    up.push_back(state.view.vScale);
  }
  EXPECT_EQ(up, (std::vector<int>{2, 4, 8, 16, 30, 30}));
  EXPECT_EQ(scope.frame.ampLabels[0], " 30K");
  EXPECT_EQ(scope.frame.ampLabels[11], "- 30K");
}

// At scale 15, a left channel filled with 3000 puts bar 1's top at 1400 and the second label at "
// 10K".
TEST_F(ScopeNavigation, ScaleChangesRedrawTheBars) {
  load(2, 16, 44100, 1);
  fillLeft(3000);
  scope::scaleDown(state, scope);  // 15
  EXPECT_EQ(scope.frame.left[1].y1, 1400);
  EXPECT_EQ(scope.frame.ampLabels[1], " 10K");
}

// Each step back here is 1000 words; from 400 it stops at 0 rather than going negative.
TEST_F(ScopeNavigation, ScrollBackStopsAtZero) {
  load(2, 16, 44100, 10);
  state.view.viewStart = 5000;
  scope::scrollBack(state, scope);
  EXPECT_EQ(state.view.viewStart, 4000);
  state.view.viewStart = 400;
  scope::scrollBack(state, scope);
  EXPECT_EQ(state.view.viewStart, 0);
}

// Forward may pass lastWord by a step. Bars past the audio stay at 1200 for both channels.
TEST_F(ScopeNavigation, ScrollForwardPassesTheEnd) {
  load(2, 16, 44100, 1);
  fillLeft(3000);
  state.view.viewStart = state.doc.lastWord;
  scope::scrollForward(state, scope);
  EXPECT_EQ(state.view.viewStart, state.doc.lastWord + 1000);
  EXPECT_EQ(scope.frame.left[0].y1, 1200);
  EXPECT_EQ(scope.frame.right[249].y2, 1200);
}

// A start of 2^62 survives three steps forward and one back: it stays large and even, the slider
// sits at 8775, and the time label starts with a space.
TEST_F(ScopeNavigation, ScrollingFarPastTheEndStaysDefined) {
  load(2, 16, 44100, 1);
  fillLeft(3000);
  state.view.viewStart = std::int64_t{1} << 62;
  for (int i = 0; i < 3; ++i) scope::scrollForward(state, scope);
  EXPECT_GT(state.view.viewStart, std::int64_t{1} << 61);
  EXPECT_EQ(state.view.viewStart % 2, 0);
  EXPECT_EQ(scope.frame.left[0].y1, 1200);
  EXPECT_DOUBLE_EQ(scope.frame.sliderLeft, 8775);
  EXPECT_EQ(scope.frame.timeLabels[0].front(), ' ');
  scope::scrollBack(state, scope);
  EXPECT_GT(state.view.viewStart, std::int64_t{1} << 61);
}

struct StartCase {
  std::int32_t rate;
  int bits;
  int channels;
  TimeBoxes typed;
  std::int64_t viewStart;
};
void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.rate << " Hz " << c.bits << "-bit " << c.channels << "ch \"" << c.typed.minutes
      << "\" \"" << c.typed.seconds << "\" \"" << c.typed.ms << "\"";
}

class ScopeSetStart : public ScopeTest, public ::testing::WithParamInterface<StartCase> {};

// The word is ms × whole samples per ms × channels, halved for 8-bit. At 44100 Hz stereo, one
// second is 1000 × 44 × 2 = 88,000; 1:00.500 is 60,500 × 88 = 5,324,000. At 11025 Hz 8-bit mono it
// is 11,000 / 2 = 5500.
TEST_P(ScopeSetStart, StartFromTheBoxes) {
  const StartCase& c = GetParam();
  load(c.channels, c.bits, c.rate, 120);
  scope::setStart(state, scope, services, c.typed);
  EXPECT_EQ(state.view.viewStart, c.viewStart);
  EXPECT_TRUE(prompts.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ScopeSetStart,
    ::testing::Values(
        // 44 samples per millisecond at 44100 Hz: one second is 88000 words, not 88200.
        StartCase{44100, 16, 2, {"0", "1", "0"}, 88000},
        StartCase{48000, 16, 2, {"0", "1", "0"}, 96000},
        StartCase{11025, 8, 1, {"0", "1", "0"}, 5500},
        StartCase{22050, 16, 1, {"0", "1", "0"}, 22000},
        StartCase{44100, 16, 2, {"1", "0", "500"}, 5'324'000},
        StartCase{44100, 16, 2, {"0", "1.5", "0"}, 176'000},  // seconds round to 2
        StartCase{44100, 16, 2, {"0", "0", "0.5"}, 44},       // milliseconds do not
        StartCase{44100, 16, 2, {"", "2 s", "x"}, 176'000}    // each box's leading number
        ));

// 30 s lies past a 10 s document: one "Invalid settings" box with an Ok button, and the start is
// left unnormalised.
TEST_F(ScopeNavigation, StartBeyondTheDocumentIsRefused) {
  load(2, 16, 44100, 10);
  state.view.viewStart = 1001;  // not yet normalised: a redraw would make it 1000
  scope::setStart(state, scope, services, {"0", "30", "0"});
  EXPECT_EQ(prompts.messages(), (std::vector<std::string>{"Invalid settings"}));
  EXPECT_EQ(prompts.shown()[0].buttons, platform::Buttons::Ok);
  EXPECT_EQ(state.view.viewStart, 1001);
}

// A start equal to lastWord is accepted; one word beyond it is refused.
TEST_F(ScopeNavigation, StartAtTheLastWordIsAccepted) {
  load(2, 16, 44100, 1);
  state.doc.lastWord = 88000;
  scope::setStart(state, scope, services, {"0", "1", "0"});
  EXPECT_EQ(state.view.viewStart, 88000);
  state.doc.lastWord = 87999;
  scope::setStart(state, scope, services, {"0", "1", "0"});
  EXPECT_EQ(prompts.messages(), (std::vector<std::string>{"Invalid settings"}));
}

// A negative second is refused, leaving the start as it was.
TEST_F(ScopeNavigation, StartBeforeTheDocumentIsRefused) {
  load(2, 16, 44100, 10);
  state.view.viewStart = 2000;
  scope::setStart(state, scope, services, {"0", "-1", "0"});
  EXPECT_EQ(prompts.messages(), (std::vector<std::string>{"Invalid settings"}));
  EXPECT_EQ(state.view.viewStart, 2000);
}

struct SpanCase {
  TimeBoxes typed;
  std::int64_t spanMs;
};
void PrintTo(const SpanCase& c, std::ostream* os) {
  *os << "\"" << c.typed.minutes << "\" \"" << c.typed.seconds << "\" \"" << c.typed.ms << "\"";
}

class ScopeSetSpan : public ScopeTest, public ::testing::WithParamInterface<SpanCase> {};

// The span is clamped between 10 ms and the length (10,000 here). Empty boxes give 10, 12.5 ms
// gives 12, and 1e308 does not overflow but clamps to 10,000.
TEST_P(ScopeSetSpan, SpanFromTheBoxesWithinTenMsAndTheLength) {
  load(2, 16, 44100, 10);
  scope::setSpan(state, scope, GetParam().typed);
  EXPECT_EQ(state.view.spanMs, GetParam().spanMs);
  EXPECT_TRUE(prompts.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ScopeSetSpan,
    ::testing::Values(SpanCase{{"0", "2", "250"}, 2250}, SpanCase{{"0", "0", "5"}, 10},
                      SpanCase{{"", "", ""}, 10}, SpanCase{{"0", "0", "12.5"}, 12},
                      SpanCase{{"0", "20", "0"}, 10000}, SpanCase{{"1", "0", "0"}, 10000},
                      SpanCase{{"1e308", "1e308", "0"}, 10000}));

// Auto scale shows the whole 10 s from word 0 at full scale 30. Time label 5 marks the end, "
// 0:10.000".
TEST_F(ScopeNavigation, AutoScaleShowsTheWholeDocumentAtFullScale) {
  load(2, 16, 44100, 10);
  state.view.spanMs = 500;
  state.view.viewStart = 1000;
  state.view.vScale = 4;
  scope.frame.ampLabels[0] = " 4K";
  scope::autoScale(state, scope);
  EXPECT_EQ(state.view.spanMs, 10000);
  EXPECT_EQ(state.view.viewStart, 0);
  EXPECT_EQ(state.view.vScale, 30);
  EXPECT_EQ(scope.frame.ampLabels[0], " 30K");
  EXPECT_EQ(scope.frame.timeLabels[5], " 0:10.000");
}

class ScopeDrag : public ScopeTest {
 protected:
  // A 10 s document showing one second: the slider is 877.5 twips wide at 1080.
  void SetUp() override {
    load(2, 16, 44100, 10);
    state.view.spanMs = 1000;
    scope::redraw(state, scope);
    // 1500 − 1080 = 420: the grip offset that later drags subtract from x to find the slider's
    // left edge.
    scope::pressSlider(scope, 1500);  // 420 twips into the slider
  }
};

TEST_F(ScopeDrag, TheViewFollowsTheSlider) {
  EXPECT_TRUE(scope.sliderDragging);
  // x 5887.5 puts the left edge at 5467.5, which is 4387.5 twips along the bar, or half of 8775.
  // Half of 882,000 audio words gives 441,000. The drag yields to the loop once.
  EXPECT_TRUE(scope::dragSlider(state, scope, services, 5887.5));
  // The bar stands for the audio (882,000 words) although lastWord counts its bytes: its middle
  // is the middle of the audio.
  EXPECT_EQ(state.view.viewStart, 441'000);
  EXPECT_DOUBLE_EQ(scope.frame.sliderLeft, 5467.5);
  EXPECT_EQ(scope.frame.timeLabels[0], " 0:05.000");
  EXPECT_EQ(loop.yields, 1);
}

// The farthest the slider goes shows the audio's last second, not the silence the store holds
// past it.
TEST_F(ScopeDrag, TheLastPositionShowsTheAudiosLastSecond) {
  // Fills every other word, the left channel, with 3000 through the audio only.
  for (std::int64_t i = 0; i < state.doc.audioWords(); i += 2) state.doc.samples[i] = 3000;
  // The left edge 8977 plus 877.5 stays under the bar's end at 9855. At 9398 the right edge would
  // reach 9855.5, so that drag is refused.
  EXPECT_TRUE(scope::dragSlider(state, scope, services, 9397));  // right edge 9854.5
  EXPECT_FALSE(scope::dragSlider(state, scope, services, 9398));
  const double endMs = state.view.viewStartMs + static_cast<double>(state.view.spanMs);
  EXPECT_GT(endMs, 9990);
  EXPECT_LE(endMs, 10000);
  // Every bar of the view up to the right edge is drawn from the audio (bar 0's top is its
  // bottom, as for any view).
  for (int i = 1; i < 250; ++i) EXPECT_EQ(scope.frame.left[i].y1, 1300) << i;
}

// With the 420-twip grip offset, x 1380 gives a left edge of 960 and is refused, while 1381 moves.
// x 9397.5 puts the right edge exactly at 9855, which is refused.
TEST_F(ScopeDrag, MovesToTheEdgesAreIgnored) {
  struct Move {
    double x;
    bool moves;
  };
  // Left edge at or before 960 twips, or right edge (left + 877.5) at or after 9855 twips.
  for (const Move m : {Move{1380, false}, Move{1000, false}, Move{9397.5, false}, Move{9600, false},
                       Move{9397, true}, Move{1381, true}}) {
    state.view.viewStart = 500;
    EXPECT_EQ(scope::dragSlider(state, scope, services, m.x), m.moves) << m.x;
    if (!m.moves) {
      EXPECT_EQ(state.view.viewStart, 500) << m.x;
    }
  }
}

// A left edge of 961 lies before the bar's start at 1080, so the view starts at word 0 and the
// slider is redrawn at 1080.
TEST_F(ScopeDrag, ALeftEdgeBeforeTheBarGivesTheFirstWord) {
  EXPECT_TRUE(scope::dragSlider(state, scope, services, 1381));  // left 961
  EXPECT_EQ(state.view.viewStart, 0);
  EXPECT_DOUBLE_EQ(scope.frame.sliderLeft, 1080);  // redrawn from the view
}

// 35,100 bytes is 17,550 words over an 8775-twip bar. 1.5 twips in gives word 3, which is made
// even as 4.
TEST_F(ScopeDrag, AnOddWordIsMadeEven) {
  state.doc.audioBytes = 2 * 17550;                                // two words per twip of the bar
  EXPECT_TRUE(scope::dragSlider(state, scope, services, 1501.5));  // left 1081.5: word 3
  EXPECT_EQ(state.view.viewStart, 4);
}

// After releaseSlider, a drag does nothing and does not yield.
TEST_F(ScopeDrag, OnlyWhileDragging) {
  scope::releaseSlider(scope);
  EXPECT_FALSE(scope::dragSlider(state, scope, services, 5887.5));
  EXPECT_EQ(state.view.viewStart, 0);
  EXPECT_EQ(loop.yields, 0);
}

// With the whole document in view there is no room to move, so a drag at any x is refused.
TEST_F(ScopeDrag, TheWholeDocumentInViewCannotBeDragged) {
  scope::autoScale(state, scope);
  scope::pressSlider(scope, 2000);
  for (const double x : {2001.0, 2500.0, 5000.0}) {
    EXPECT_FALSE(scope::dragSlider(state, scope, services, x)) << x;
  }
}

}  // namespace
}  // namespace kelvora::testing
