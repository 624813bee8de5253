// The echo: the delay, the fed-back train of echoes (across channels and backwards), the
// "Wrong Format" question, undo, and the knobs' and boxes' values.

#include <gtest/gtest.h>

#include <string>

#include "core/bytes.h"
#include "document/undo.h"
#include "dsp/conversion.h"
#include "dsp/echo.h"
#include "edit/edit_fixture.h"

namespace kelvora::dsp {
namespace {

using testing::Words;

struct DelayCase {
  int feet;
  std::int32_t rate;
  std::int64_t words;
};

class EchoDelay : public ::testing::TestWithParam<DelayCase> {};

// Each row's words equal feet times rate over 700, rounded, then made even: 100 ft at 44100 gives
// 6300, 1 ft at 22050 gives 31.5 which rounds to 32, and 1 ft at 44100 gives 63 which becomes 62.
TEST_P(EchoDelay, IsDistanceTimesRateOver700RoundedThenMadeEven) {
  const DelayCase& c = GetParam();
  EXPECT_EQ(echoDelayWords(c.feet, c.rate), c.words) << c.feet << " ft at " << c.rate;
}

INSTANTIATE_TEST_SUITE_P(Distances, EchoDelay,
                         ::testing::Values(DelayCase{100, 44100, 6300}, DelayCase{100, 22050, 3150},
                                           DelayCase{1, 22050, 32},  // 31.5 rounds to 32
                                           DelayCase{1, 44100, 62},  // 63 made even
                                           DelayCase{0, 44100, 0}));

// Runs the echo on the loaded store and returns its result, so each test states only the
// amplitude, the distance and the two direction flags.
class Echo : public testing::EditTest {
 protected:
  // At 700 Hz the delay in words is the distance made even.
  EchoResult echo(int amp, int feet, bool cross = false, bool back = false) {
    // At 700 Hz the 700 in the delay formula cancels, so a distance of 2 ft is a delay of 2 words,
    // which is one stereo frame.
    state.doc.sampleRate = 700;
    state.echo = {amp, feet, cross, back};
    return applyEcho(state, services);
  }
};

// One echo case: its name, the input words, the amplitude in percent, the distance in feet, the
// across-channels and backwards flags, and the whole store expected afterwards.
struct TrainCase {
  const char* what;
  Words in;
  int amp, feet;
  bool cross, back;
  Words out;
};

class EchoTrain : public Echo, public ::testing::WithParamInterface<TrainCase> {};

// Besides the words, a finished echo must leave `lastWord` on the store's last word, mark the
// document modified and hide the wait panel again.
TEST_P(EchoTrain, FeedsEachEchoIntoTheNext) {
  const TrainCase& c = GetParam();
  load(16, 2, c.in);
  EXPECT_EQ(echo(c.amp, c.feet, c.cross, c.back), EchoResult::Done) << c.what;
  EXPECT_EQ(store(), c.out) << c.what;
  EXPECT_EQ(state.doc.lastWord, static_cast<std::int64_t>(c.out.size()) - 1) << c.what;
  EXPECT_TRUE(state.doc.modified) << c.what;
  EXPECT_FALSE(state.waitPanelVisible) << c.what;
}

// With amplitude 50 and a delay of 2 words, each echo is half of the one before and lands one
// frame on, and the store grows by twice the delay (8 words become 12). At distance 0 nothing
// grows: -30000 times 1.5 clips to -32767.
INSTANTIATE_TEST_SUITE_P(Trains, EchoTrain,
                         ::testing::Values(TrainCase{"half each frame later",
                                                     {1000, 0, 0, 0, 0, 0, 0, 0},
                                                     50,
                                                     2,
                                                     false,
                                                     false,
                                                     {1000, 0, 500, 0, 250, 0, 125, 0, 0, 0, 0, 0}},
                                           TrainCase{"across channels it alternates",
                                                     {1000, 0, 0, 0, 0, 0, 0, 0},
                                                     50,
                                                     2,
                                                     true,
                                                     false,
                                                     {1000, 0, 0, 500, 250, 0, 0, 125, 0, 0, 0, 0}},
                                           TrainCase{
                                               "distance 0 scales by 1 + g and clips at 32767",
                                               {100, -30000, 20000, 3, 0, 0},
                                               50,
                                               0,
                                               false,
                                               false,
                                               {150, -32767, 30000, 4, 0, 0}},
                                           TrainCase{"backwards, the echoes precede the sound",
                                                     {0, 0, 0, 0, 1000, 0},
                                                     50,
                                                     2,
                                                     false,
                                                     true,
                                                     {0, 0, 0, 0, 250, 0, 500, 0, 1000, 0}}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Here `lastWord` is 8 although the store holds 8 words, and after the echo it is 12. The audio
// bytes are 2 * (4 + 4): the 4 audio words plus the 4 grown words, at 2 bytes each.
TEST_F(Echo, GrowsTheAudioByTwoDelaysOverALoadedStore) {
  // A WAV load's store: `lastWord` counts bytes and the second half is silence past the audio.
  load(16, 2, {1000, 0, 0, 0});
  state.doc.lastWord = 8;
  state.doc.samples.resize(8);
  echo(50, 2);
  EXPECT_EQ(state.doc.lastWord, 12);
  EXPECT_EQ(state.doc.audioBytes, 2 * (4 + 4));
  EXPECT_EQ(store(), (Words{1000, 0, 500, 0, 250, 0, 125, 0, 0, 0, 0, 0, 0}));
}

// The same load is run with the echo forwards and then backwards. The copy buffer is set first, to
// show that the echo leaves it as it was.
TEST_F(Echo, UndoBringsBackTheDocumentBeforeApplyAlsoAfterABackwardsEcho) {
  enableUndo();
  for (const bool back : {false, true}) {
    const Words before{0, 0, 0, 0, 1000, 7};
    load(16, 2, before);
    state.copy.words = {4, 5, 6};
    echo(50, 2, false, back);
    EXPECT_EQ(state.undo.undoLabel, kEchoUndoLabel) << back;
    EXPECT_EQ(state.copy.words, (Words{4, 5, 6})) << back;
    // ASSERT stops the loop on a failed undo, so the store comparison below only runs on a
    // restored document.
    ASSERT_EQ(document::undo(state, services), document::UndoResult::Restored) << back;
    EXPECT_EQ(store(), before) << back;
  }
}

// Both 8-bit stereo and 16-bit mono lead to the question. Cancel must return before any sample,
// the modified flag or the wait panel is touched.
TEST_F(Echo, WrongFormatCancelChangesNothing) {
  for (const int bits : {8, 16}) {
    load(bits, bits == 8 ? 2 : 1, {1000, 0, 0, 0});
    state.texts.caption = "Kelvora";
    prompts.answer(platform::Answer::Cancel);
    EXPECT_EQ(echo(50, 2), EchoResult::Cancelled);
    EXPECT_EQ(prompts.shown().back().text, kWrongFormatQuestion);
    EXPECT_EQ(prompts.shown().back().title, kWrongFormatTitle);
    EXPECT_EQ(prompts.shown().back().buttons, platform::Buttons::OkCancel);
    EXPECT_EQ(store(), (Words{1000, 0, 0, 0}));
    EXPECT_FALSE(state.doc.modified);
    EXPECT_FALSE(state.waitPanelVisible);
  }
}

// Ok first doubles each mono word into a stereo frame (1000 becomes 1000, 1000). The echo then
// halves along both channels at once, because the 2-word delay is one frame.
TEST_F(Echo, WrongFormatOkConvertsMonoToStereoThenEchoes) {
  load(16, 1, {1000, 0, 0, 0});
  prompts.answer(platform::Answer::Ok);
  EXPECT_EQ(echo(50, 2), EchoResult::Done);
  EXPECT_EQ(state.doc.channels, 2);
  // Stereo first (lastWord 2 * 3 + 2 = 8), then the echo grows it by 2D = 4.
  EXPECT_EQ(store(), (Words{1000, 1000, 500, 500, 250, 250, 125, 125, 62, 62, 0, 0, 0}));
  // No conversion choice is left ticked after this automatic conversion.
  EXPECT_EQ(state.conversion.ticked, std::nullopt);
}

// Amplitude 0 at distance 0 scales by 1 + 0 and adds no echo, so the store shows the conversion
// alone.
TEST_F(Echo, WrongFormatOkConvertsEightBitMonoToSixteenBitStereo) {
  load(8, 1, {joinBytes(128, 255)});
  state.doc.lengthSeconds = 0;
  prompts.answer(platform::Answer::Ok);
  EXPECT_EQ(echo(0, 0), EchoResult::Done);
  EXPECT_EQ(state.doc.channels, 2);
  EXPECT_EQ(state.doc.bitsPerSample, 16);
  EXPECT_EQ(store(), (Words{32512, 32512, 0, 0}));
}

// Busy leaves the store and the visible panel as they were.
TEST_F(Echo, ApplyWhileTheWaitPanelShowsDoesNothing) {
  load(16, 2, {1000, 0, 0, 0});
  state.waitPanelVisible = true;
  EXPECT_EQ(echo(50, 2), EchoResult::Busy);
  EXPECT_EQ(store(), (Words{1000, 0, 0, 0}));
  EXPECT_TRUE(state.waitPanelVisible);
}

// The knobs: a top in twips stands for a value; Enter in a box limits the typed value to the
// knob's range (0..99 percent, 0..495 feet) and moves the knob to its place.
TEST(EchoKnobs, TopsAndValues) {
  // These values fit value = max * (1500 - top) / 1485: a top of 750 gives 99 * 750 / 1485 = 50,
  // and a top of 1200 gives 495 * 300 / 1485 = 100.
  EXPECT_DOUBLE_EQ(knobValue(EchoKnob::Amplitude, 15), 99);
  EXPECT_DOUBLE_EQ(knobValue(EchoKnob::Amplitude, 1500), 0);
  EXPECT_DOUBLE_EQ(knobValue(EchoKnob::Amplitude, 750), 50);
  EXPECT_DOUBLE_EQ(knobValue(EchoKnob::Distance, 15), 495);
  EXPECT_DOUBLE_EQ(knobValue(EchoKnob::Distance, 1200), 100);
  EXPECT_EQ(knobTopFor(EchoKnob::Amplitude, 99), 15);
  EXPECT_EQ(knobTopFor(EchoKnob::Distance, 100), 1200);
  // Only tops strictly between 15 and 1500 are accepted, and the start top is refused as well.
  EXPECT_FALSE(knobTopAccepted(15));
  EXPECT_TRUE(knobTopAccepted(16));
  EXPECT_TRUE(knobTopAccepted(1499));
  EXPECT_FALSE(knobTopAccepted(1500));
  EXPECT_FALSE(knobTopAccepted(kKnobStartTop));
}

// The knob, the text typed into its box, the value that should be stored, and the top that
// `enterEchoValue` should return.
struct EnterCase {
  EchoKnob knob;
  const char* text;
  int value;
  int top;
};

class EchoEnter : public ::testing::TestWithParam<EnterCase> {};

TEST_P(EchoEnter, StoresTheLimitedValueAndPlacesTheKnob) {
  const EnterCase& c = GetParam();
  EchoSettings echo;
  EXPECT_EQ(enterEchoValue(echo, c.knob, c.text), c.top) << c.text;
  EXPECT_EQ(c.knob == EchoKnob::Amplitude ? echo.echoAmp : echo.echoDist, c.value) << c.text;
}

// Each top is 1500 - value * 1485 / max: 45 gives 1500 - 675 = 825, and 12.5 ties to 12, giving
// 1320. Text that is not a number stores 0.
INSTANTIATE_TEST_SUITE_P(Boxes, EchoEnter,
                         ::testing::Values(EnterCase{EchoKnob::Amplitude, "45", 45, 825},
                                           EnterCase{EchoKnob::Amplitude, "150", 99, 15},
                                           EnterCase{EchoKnob::Amplitude, "-5", 0, 1500},
                                           EnterCase{EchoKnob::Amplitude, "12.5", 12,
                                                     1320},  // ties to even
                                           EnterCase{EchoKnob::Amplitude, "abc", 0, 1500},
                                           EnterCase{EchoKnob::Distance, "100", 100, 1200},
                                           EnterCase{EchoKnob::Distance, "600", 495, 15},
                                           EnterCase{EchoKnob::Distance, "-20", 0, 1500}));

TEST(EchoKnobs, ReleaseStoresTheRoundedValueOfTheLastPlace) {
  EchoSettings echo;
  // By the same formula, 99 * 758 / 1485 = 50.53, which rounds to 51. For distance, 495 * 1484 /
  // 1485 = 494.67, which rounds to 495.
  releaseKnob(echo, EchoKnob::Amplitude, 742);  // 50.53
  EXPECT_EQ(echo.echoAmp, 51);
  releaseKnob(echo, EchoKnob::Distance, 16);  // 494.67
  EXPECT_EQ(echo.echoDist, 495);
}

}  // namespace
}  // namespace kelvora::dsp
