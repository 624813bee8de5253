#include "scope/render.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "core/document.h"
#include "scope_fixture.h"

namespace kelvora::testing {
namespace {

using scope::kCentreY;
using scope::kDrawnLines;
using scope::kLines;
using scope::Lines;
using scope::redraw;

bool allFlat(const Lines& lines) {
  for (int i = 0; i < kDrawnLines; ++i) {
    if (lines[i].y1 != kCentreY || lines[i].y2 != kCentreY) return false;
  }
  return true;
}

TEST(ScopeFrameTest, StartsAsTraceOnTheCentreLineWithTheWindowsLabels) {
  const scope::ScopeFrame frame;
  EXPECT_FALSE(frame.envelope);
  EXPECT_DOUBLE_EQ(frame.left[0].x1, 0);
  EXPECT_DOUBLE_EQ(frame.left[0].x2, 43);
  EXPECT_DOUBLE_EQ(frame.right[249].x1, 10707);
  EXPECT_DOUBLE_EQ(frame.right[249].x2, 10750);
  EXPECT_DOUBLE_EQ(frame.left[255].x2, 43);  // made as a copy of line 0
  EXPECT_TRUE(allFlat(frame.left));
  EXPECT_EQ(frame.ampLabels[0], "30K");
  EXPECT_EQ(frame.ampLabels[5], "-30K");
  EXPECT_EQ(frame.ampLabels[9], "-10K");
}

class ScopeRender : public ScopeTest {};

TEST_F(ScopeRender, AfterEraseEverySegmentIsFlat) {
  load(2, 16, 44100, 10);
  erase(state.doc);
  fillAll(5000);  // whatever the store holds, lastWord 10 leaves nothing to draw
  for (const std::int64_t span : {1000, 100}) {
    state.view.spanMs = span;
    redraw(state, scope);
    EXPECT_TRUE(allFlat(scope.frame.left)) << span;
    EXPECT_TRUE(allFlat(scope.frame.right)) << span;
  }
}

TEST_F(ScopeRender, ConstantLeftChannelDrawsBarsBelowTheCentre) {
  load(2, 16, 44100, 1);
  fillLeft(3000);
  fillRight(-3000);
  redraw(state, scope);
  ASSERT_TRUE(scope.frame.envelope);
  for (int i = 1; i < kDrawnLines; ++i) {
    EXPECT_EQ(scope.frame.left[i].y1, 1300) << i;
    EXPECT_EQ(scope.frame.left[i].y2, 1200) << i;
    EXPECT_EQ(scope.frame.right[i].y1, 1200) << i;
    EXPECT_EQ(scope.frame.right[i].y2, 1100) << i;
  }
  // Line 0 always starts where it ends, which leaves the first bar a point at its lower end.
  EXPECT_EQ(scope.frame.left[0].y1, 1200);
  EXPECT_EQ(scope.frame.left[0].y2, 1200);
  EXPECT_EQ(scope.frame.right[0].y1, 1100);
}

struct ScaleCase {
  int vScale;
  int top;  // bar start y of a constant +3000 left channel
};
void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << "vScale " << c.vScale;
}

class ScopeRenderScale : public ScopeTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScopeRenderScale, BarLengthFollowsTheVerticalScale) {
  load(2, 16, 44100, 1);
  fillLeft(3000);
  state.view.vScale = GetParam().vScale;
  redraw(state, scope);
  EXPECT_EQ(scope.frame.left[1].y1, GetParam().top);
  EXPECT_EQ(scope.frame.left[249].y1, GetParam().top);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScopeRenderScale,
                         ::testing::Values(ScaleCase{30, 1300}, ScaleCase{15, 1400},
                                           ScaleCase{8, 1575},  // 375 exactly
                                           ScaleCase{1, 4200}));

TEST_F(ScopeRender, EnvelopeSpansTheHighestAndLowestProbe) {
  load(2, 16, 44100, 1);
  auto& s = state.doc.samples;
  // A left channel stepping through -3000 .. 3000 with a period that is not a multiple of the
  // probe stride, so every segment's probes meet both extremes.
  for (std::size_t word = 0; word < s.size(); ++word) {
    s[word] = static_cast<std::int16_t>(static_cast<int>(word / 2 % 7) * 1000 - 3000);
  }
  redraw(state, scope);
  for (int i = 1; i < kDrawnLines; ++i) {
    EXPECT_EQ(scope.frame.left[i].y1, 1300) << i;
    EXPECT_EQ(scope.frame.left[i].y2, 1100) << i;
  }
  EXPECT_EQ(scope.frame.left[255].y1, 1100);  // the last y computed: segment 249's end
}

struct ProbeCase {
  int bits;
  bool rightView;
  std::size_t word;   // where one full-scale spike sits in an otherwise zero store
  int expectedStart;  // segment 1's bar start: 2284 when a probe meets the spike
};
void PrintTo(const ProbeCase& c, std::ostream* os) {
  *os << c.bits << "-bit " << (c.rightView ? "right" : "left") << " spike at " << c.word;
}

class ScopeRenderProbes : public ScopeTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ScopeRenderProbes, OnlyProbeWordsAreRead) {
  const ProbeCase& c = GetParam();
  load(2, c.bits, 48000, 1);
  std::int16_t spike = 32512;  // 127 * 256
  if (c.bits == 8) spike = c.rightView ? joinBytes(255, 0) : joinBytes(0, 255);
  state.doc.samples[c.word] = spike;
  redraw(state, scope);
  const Lines& lines = c.rightView ? scope.frame.right : scope.frame.left;
  EXPECT_EQ(lines[1].y1, c.expectedStart);
  EXPECT_EQ(lines[1].y2, 1200);
}

// At 48000 Hz and 1000 ms segment 1 starts at word 384 (16-bit left), 385 (16-bit right), 192
// (8-bit left) or 193 (8-bit right).
INSTANTIATE_TEST_SUITE_P(
    Offsets, ScopeRenderProbes,
    ::testing::Values(
        // 16-bit: every 12th word from w + 6 to w + 498.
        ProbeCase{16, false, 384 + 6, 2284}, ProbeCase{16, false, 384 + 8, 1200},
        ProbeCase{16, false, 384 + 498, 2284}, ProbeCase{16, false, 384 + 510, 1200},
        ProbeCase{16, true, 385 + 6, 2284}, ProbeCase{16, true, 385 + 5, 1200},
        ProbeCase{16, true, 385 + 498, 2284}, ProbeCase{16, true, 385 + 499, 1200},
        // 8-bit left: low bytes of every 6th word from w + 14 to w + 500.
        ProbeCase{8, false, 192 + 14, 2284}, ProbeCase{8, false, 192 + 8, 1200},
        ProbeCase{8, false, 192 + 500, 2284}, ProbeCase{8, false, 192 + 506, 1200},
        // 8-bit right: high bytes of every 6th word from w + 5 to w + 497.
        ProbeCase{8, true, 193 + 5, 2284}, ProbeCase{8, true, 193 + 4, 1200},
        ProbeCase{8, true, 193 + 497, 2284}, ProbeCase{8, true, 193 + 503, 1200}));

struct ByteCase {
  int left;   // low byte of every word
  int right;  // high byte of every word
  int leftTop, leftBottom, rightTop, rightBottom;
};
void PrintTo(const ByteCase& c, std::ostream* os) {
  *os << "bytes " << c.left << "/" << c.right;
}

class ScopeRenderBytes : public ScopeTest, public ::testing::WithParamInterface<ByteCase> {};

TEST_P(ScopeRenderBytes, EightBitEnvelope) {
  const ByteCase& c = GetParam();
  load(2, 8, 44100, 1);
  fillBytes(c.left, c.right);
  redraw(state, scope);
  EXPECT_EQ(scope.frame.left[10].y1, c.leftTop);
  EXPECT_EQ(scope.frame.left[10].y2, c.leftBottom);
  EXPECT_EQ(scope.frame.right[10].y1, c.rightTop);
  EXPECT_EQ(scope.frame.right[10].y2, c.rightBottom);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ScopeRenderBytes,
    ::testing::Values(
        // Left b - 127 (a 0 byte counts 0), top limited to 127, then * 256 / 30.
        ByteCase{200, 200, 1823, 1200, 1814, 1200},  // 73 * 256 / 30, 72 * 256 / 30
        ByteCase{255, 255, 2284, 1200, 2284, 1200},  // 128 limited to 127
        ByteCase{1, 1, 1200, 125, 1200, 116},        // -126 * 256 / 30, -127 * 256 / 30
        ByteCase{0, 1, 1200, 1200, 1200, 116},       // a 0 byte on the left counts 0
        ByteCase{0, 0, 1200, 1200, 1200, 1200},      // a zero word counts 0 on the right
        ByteCase{128, 128, 1209, 1200, 1200, 1200}   // silence: the left reads 1, not 0
        ));

struct TraceCase {
  int bits;
  std::int16_t word;  // every word of the store
  int vScale;
  int leftY;
  int rightY;
};
void PrintTo(const TraceCase& c, std::ostream* os) {
  *os << c.bits << "-bit word " << c.word << " vScale " << c.vScale;
}

class ScopeRenderTrace : public ScopeTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(ScopeRenderTrace, TraceFollowsTheWordAtEachSegment) {
  const TraceCase& c = GetParam();
  load(2, c.bits, 44100, 1);
  fillAll(c.word);
  state.view.spanMs = 300;
  state.view.vScale = c.vScale;
  redraw(state, scope);
  ASSERT_FALSE(scope.frame.envelope);
  const Lines& left = scope.frame.left;
  const Lines& right = scope.frame.right;
  for (int i = 0; i < kDrawnLines; ++i) {
    EXPECT_EQ(left[i].y2, c.leftY) << i;
    EXPECT_EQ(left[i + 1].y1, c.leftY) << i;  // connected to the next line
    EXPECT_EQ(right[i].y2, c.rightY) << i;
  }
  EXPECT_EQ(left[0].y1, c.leftY);  // line 0 starts where it ends
  EXPECT_EQ(right[0].y1, c.rightY);
  // Line 255 of both views starts at the last y computed, the right view's.
  EXPECT_EQ(left[255].y1, c.rightY);
  EXPECT_EQ(right[255].y1, c.rightY);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ScopeRenderTrace,
    ::testing::Values(
        // 16-bit: round(word / vScale) + 1200, ties to even.
        TraceCase{16, 3000, 30, 1300, 1300}, TraceCase{16, 45, 30, 1202, 1202},
        TraceCase{16, 75, 30, 1202, 1202}, TraceCase{16, -45, 30, 1198, 1198},
        TraceCase{16, -32768, 1, -31568, -31568},
        // 8-bit: (byte - 128) * 256 truncated by vScale; low byte left, high byte right.
        TraceCase{8, joinBytes(200, 200), 30, 1814, 1814},
        TraceCase{8, joinBytes(0, 0), 30, 108, 2292},       // a zero word: 32768 taken as 32767
        TraceCase{8, joinBytes(127, 127), 30, 1192, 1192},  // -256 / 30 truncates to -8
        TraceCase{8, joinBytes(255, 1), 7, -3444, 5844}));

TEST_F(ScopeRender, MonoHidesTheRightViewAndLeavesItAlone) {
  load(1, 16, 44100, 1);
  fillAll(3000);
  scope.frame.right[7].y1 = 777;
  redraw(state, scope);
  EXPECT_FALSE(scope.frame.rightVisible);
  EXPECT_EQ(scope.frame.left[7].y1, 1300);
  EXPECT_EQ(scope.frame.right[7].y1, 777);
  EXPECT_EQ(scope.frame.left[255].y1, 1200);  // mono: the left view's last y, a bar's end

  state.doc.channels = 2;
  redraw(state, scope);
  EXPECT_TRUE(scope.frame.rightVisible);
  EXPECT_EQ(scope.frame.right[7].y1, 1300);
}

struct LayoutCase {
  std::int64_t spanMs;
  bool envelope;
};
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.spanMs << " ms";
}

class ScopeRenderLayout : public ScopeTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ScopeRenderLayout, BarsAbove300MsTraceUpTo300) {
  load(2, 16, 44100, 1);
  // Start from the other layout so that the redraw has to switch.
  state.view.spanMs = GetParam().envelope ? 300 : 301;
  redraw(state, scope);
  state.view.spanMs = GetParam().spanMs;
  redraw(state, scope);
  const Lines& lines = scope.frame.left;
  EXPECT_EQ(scope.frame.envelope, GetParam().envelope);
  for (const int i : {0, 1, 100, 249, 255}) {
    if (GetParam().envelope) {
      EXPECT_DOUBLE_EQ(lines[i].x1, 43.2 * i) << i;
      EXPECT_DOUBLE_EQ(lines[i].x2, 43.2 * i) << i;
    } else {
      EXPECT_DOUBLE_EQ(lines[i].x1, 43.0 * i) << i;
      EXPECT_DOUBLE_EQ(lines[i].x2, 43.0 * i + 43) << i;
    }
    EXPECT_DOUBLE_EQ(scope.frame.right[i].x1, lines[i].x1) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Spans, ScopeRenderLayout,
                         ::testing::Values(LayoutCase{300, false}, LayoutCase{301, true},
                                           LayoutCase{10, false}, LayoutCase{1000, true}));

// The trace leaves its last y in line 250, which the envelope layout puts at x 10800, inside the
// view: after the switch it must not stand there as a bar.
TEST_F(ScopeRender, LeavingTheTraceLeavesNoBarAtTheRightEdge) {
  load(2, 16, 44100, 1);
  fillAll(3000);
  state.view.spanMs = 300;
  redraw(state, scope);
  ASSERT_NE(scope.frame.left[kDrawnLines].y1, kCentreY);  // the trace runs on into line 250
  state.view.spanMs = 1000;
  redraw(state, scope);
  for (const Lines* lines : {&scope.frame.left, &scope.frame.right}) {
    for (int i = kDrawnLines; i < kLines - 1; ++i) {
      EXPECT_EQ((*lines)[i].y1, kCentreY) << i;
      EXPECT_EQ((*lines)[i].y2, kCentreY) << i;
    }
  }
  EXPECT_LT(scope.frame.left[kDrawnLines].x1, scope::kViewWidth);  // the line is in view
}

struct TailCase {
  std::int64_t lastWord;
  int segment;
  bool drawn;
};
void PrintTo(const TailCase& c, std::ostream* os) {
  *os << "lastWord " << c.lastWord << " segment " << c.segment;
}

class ScopeRenderTail : public ScopeTest, public ::testing::WithParamInterface<TailCase> {};

// 48000 Hz puts segment i at word 384 * i for a 1000 ms span.
TEST_P(ScopeRenderTail, TheLast999WordsAreNeverDrawn) {
  load(2, 16, 48000, 1);
  fillLeft(-3000);
  state.view.spanMs = 1000;
  state.doc.lastWord = GetParam().lastWord;
  redraw(state, scope);
  EXPECT_EQ(scope.frame.left[GetParam().segment].y2, GetParam().drawn ? 1100 : 1200);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, ScopeRenderTail,
    ::testing::Values(TailCase{998, 0, false},  // shorter than 999 words: nothing drawn
                      TailCase{999, 0, true}, TailCase{999, 1, false},
                      TailCase{38400 + 999, 100, true}, TailCase{38400 + 998, 100, false},
                      TailCase{38400 + 999, 101, false}, TailCase{95616 + 999, 249, true}));

TEST_F(ScopeRender, ReadsStayInsideAStoreShorterThanLastWord) {
  load(2, 16, 44100, 1);
  // As an open that failed early leaves it: two words, a lastWord far beyond them.
  state.doc.samples.dimension(1);
  state.doc.samples[0] = state.doc.samples[1] = 3000;
  state.doc.lastWord = 1'000'000;
  redraw(state, scope);
  EXPECT_TRUE(allFlat(scope.frame.left));
  EXPECT_TRUE(allFlat(scope.frame.right));
  // A trace reads one word per segment: segment 0 finds its word in the store, no other does.
  state.view.spanMs = 100;
  redraw(state, scope);
  EXPECT_EQ(scope.frame.left[0].y2, 1300);
  EXPECT_EQ(scope.frame.right[0].y2, 1300);
  for (int i = 1; i < kDrawnLines; ++i) {
    EXPECT_EQ(scope.frame.left[i].y2, 1200) << i;
    EXPECT_EQ(scope.frame.right[i].y2, 1200) << i;
  }
}

TEST_F(ScopeRender, SegmentsReachingPastTheStoreAreFlat) {
  load(2, 16, 44100, 1);
  state.doc.samples.dimension(19999);
  fillLeft(3000);
  state.doc.lastWord = 1'000'000;
  redraw(state, scope);
  // Segment 55 starts at word 19404, its last probe at 19902; segment 56's would be 20254.
  EXPECT_EQ(scope.frame.left[55].y1, 1300);
  EXPECT_EQ(scope.frame.left[56].y1, 1200);
}

TEST_F(ScopeRender, ViewStartIsRoundedDownToEven) {
  load(2, 16, 44100, 10);
  const struct { std::int64_t given, kept; } cases[] = {{1001, 1000}, {1000, 1000}, {1, 0}};
  for (const auto& c : cases) {
    state.view.viewStart = c.given;
    redraw(state, scope);
    EXPECT_EQ(state.view.viewStart, c.kept);
  }
}

TEST_F(ScopeRender, TimeLabelsOfATenSecondFile) {
  load(2, 16, 44100, 10);
  redraw(state, scope);
  EXPECT_EQ(scope.frame.timeLabels,
            (std::array<std::string, 6>{" 0:00.000", " 0:02.000", " 0:04.000", " 0:06.000",
                                        " 0:08.000", " 0:10.000"}));
  EXPECT_EQ(scope.frame.startBoxes.minutes, "0");
  EXPECT_EQ(scope.frame.startBoxes.seconds, "0");
  EXPECT_EQ(scope.frame.startBoxes.ms, "000");
  EXPECT_EQ(scope.frame.spanBoxes.minutes, "0");
  EXPECT_EQ(scope.frame.spanBoxes.seconds, "10");
  EXPECT_EQ(scope.frame.spanBoxes.ms, "0");
}

TEST_F(ScopeRender, TimeLabelsAcrossAMinute) {
  load(2, 16, 44100, 90);
  state.view.viewStart = 5'247'900;  // 59.5 s of 16-bit stereo words
  state.view.spanMs = 63250;
  redraw(state, scope);
  EXPECT_EQ(scope.frame.timeLabels,
            (std::array<std::string, 6>{" 0:59.500", " 1:12.150", " 1:24.800", " 1:37.450",
                                        " 1:50.100", " 2:02.750"}));
  EXPECT_EQ(scope.frame.startBoxes.minutes, "0");
  EXPECT_EQ(scope.frame.startBoxes.seconds, "59");
  EXPECT_EQ(scope.frame.startBoxes.ms, "500");
  EXPECT_EQ(scope.frame.spanBoxes.minutes, "1");
  EXPECT_EQ(scope.frame.spanBoxes.seconds, "3");
  EXPECT_EQ(scope.frame.spanBoxes.ms, "250");
}

struct StartCase {
  int channels;
  int bits;
  std::int64_t viewStart;
};
void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.channels << "ch " << c.bits << "-bit";
}

class ScopeRenderStartTime : public ScopeTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ScopeRenderStartTime, ViewStartMsIsTheTimeOfTheFirstWord) {
  const StartCase& c = GetParam();
  load(c.channels, c.bits, 44100, 10);
  state.view.viewStart = c.viewStart;
  redraw(state, scope);
  EXPECT_FLOAT_EQ(state.view.viewStartMs, 1000);
  EXPECT_EQ(scope.frame.timeLabels[0], " 0:01.000");
}

INSTANTIATE_TEST_SUITE_P(Formats, ScopeRenderStartTime,
                         ::testing::Values(StartCase{2, 16, 88200}, StartCase{1, 16, 44100},
                                           StartCase{2, 8, 44100}, StartCase{1, 8, 22050}));

TEST(ScopeTimeLabel, Texts) {
  EXPECT_EQ(scope::timeLabelText(0), " 0:00.000");
  EXPECT_EQ(scope::timeLabelText(5250), " 0:05.250");
  EXPECT_EQ(scope::timeLabelText(61001), " 1:01.001");
  EXPECT_EQ(scope::timeLabelText(4'500'000), " 75:00.000");
}

struct SliderCase {
  float lengthSeconds;
  std::int64_t audioBytes;  // the bar's range; `lastWord` stays twice the audio's words
  std::int64_t spanMs;
  std::int64_t viewStart;
  double left;
  double width;
};
void PrintTo(const SliderCase& c, std::ostream* os) {
  *os << c.lengthSeconds << " s, " << c.audioBytes << " bytes, " << c.spanMs << " ms from "
      << c.viewStart;
}

class ScopeRenderSlider : public ScopeTest, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(ScopeRenderSlider, SliderShowsTheVisiblePart) {
  const SliderCase& c = GetParam();
  load(2, 16, 44100, 10);
  state.doc.lengthSeconds = c.lengthSeconds;
  state.doc.audioBytes = c.audioBytes;
  state.view.spanMs = c.spanMs;
  state.view.viewStart = c.viewStart;
  redraw(state, scope);
  EXPECT_DOUBLE_EQ(scope.frame.sliderLeft, c.left);
  EXPECT_DOUBLE_EQ(scope.frame.sliderWidth, c.width);
  EXPECT_FALSE(scope.redrawBusy);  // the redraw ran to its end
}

INSTANTIATE_TEST_SUITE_P(
    Geometry, ScopeRenderSlider,
    ::testing::Values(
        SliderCase{10, 1'764'000, 10000, 0, 1080, 8775},          // the whole document
        SliderCase{10, 1'764'000, 1000, 441'000, 5467.5, 877.5},  // one second from the middle
        SliderCase{10, 1'764'000, 1000, 882'000, 8775, 877.5},    // left limited to 8775
        SliderCase{10, 1'764'000, 10000, 882'000, 8775, 1225},    // right edge limited to 10000
        // 10.5 s of audio whose length shows 10 s: the span's share of the audio it holds.
        SliderCase{10, 1'852'200, 1000, 0, 1080, 8775 / 10.5},
        // No length or no audio: the slider spans the bar from its left end.
        SliderCase{0, 1'764'000, 1000, 441'000, 1080, 8775},
        SliderCase{10, 0, 1000, 0, 1080, 8775}));

TEST_F(ScopeRender, ARedrawAskedForDuringARedrawIsDropped) {
  load(2, 16, 44100, 10);
  fillLeft(3000);
  state.view.viewStart = 1001;
  scope.redrawBusy = true;
  redraw(state, scope);
  EXPECT_EQ(state.view.viewStart, 1001);
  EXPECT_EQ(scope.frame.left[1].y1, 1200);
  EXPECT_TRUE(scope.redrawBusy);

  scope.redrawBusy = false;
  redraw(state, scope);
  EXPECT_EQ(state.view.viewStart, 1000);
  EXPECT_EQ(scope.frame.left[1].y1, 1300);
  EXPECT_FALSE(scope.redrawBusy);
}

struct LabelCase {
  int vScale;
  std::array<std::string, 6> texts;
};
void PrintTo(const LabelCase& c, std::ostream* os) {
  *os << "vScale " << c.vScale;
}

class ScopeScaleLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ScopeScaleLabels, LabelsFollowTheScale) {
  ViewState view;
  view.vScale = GetParam().vScale;
  scope::ScopeFrame frame;
  scope::showScaleLabels(view, frame);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(frame.ampLabels[i], GetParam().texts[i]) << i;
    EXPECT_EQ(frame.ampLabels[i + 6], GetParam().texts[i]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scales, ScopeScaleLabels,
    ::testing::Values(LabelCase{30, {" 30K", " 20K", " 10K", "- 10K", "- 20K", "- 30K"}},
                      LabelCase{15, {" 15K", " 10K", " 5K", "- 5K", "- 10K", "- 15K"}},
                      LabelCase{8, {" 8K", " 5.3K", " 2.7K", "- 2.7K", "- 5.3K", "- 8K"}},
                      LabelCase{2, {" 2K", " 1.3K", " 0.7K", "- 0.7K", "- 1.3K", "- 2K"}},
                      LabelCase{1, {" 1K", " 0.7K", " 0.3K", "- 0.3K", "- 0.7K", "- 1K"}}));

}  // namespace
}  // namespace kelvora::testing
