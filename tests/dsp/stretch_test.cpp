// The time stretch: the step from the slider with its limits, the resampled samples, lengths
// sized from the audio extent, the refusals, and the wait on the panel.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "document/extent.h"
#include "dsp/stretch.h"
#include "edit/edit_fixture.h"
#include "support/watching_loop.h"

namespace kelvora::dsp {
namespace {

using testing::Words;

TEST(StretchStep, IsTheLimitedValueOver51PlusOne) {
  struct Row {
    float value;
    float lengthSeconds;
    float step;
  };
  const Row rows[] = {
      {51, 10, 2.0f},
      {-25.5f, 10, 0.5f},
      {0, 10, 1.0f},
      {300, 10, 200.0f / 51 + 1},
      {-50, 10, -30.0f / 51 + 1},
      {-50, 151, -20.0f / 51 + 1},
      {-25, 151, -20.0f / 51 + 1},
      {-19, 151, -19.0f / 51 + 1},
      {-25, 150, -25.0f / 51 + 1},
  };
  for (const Row& r : rows)
    EXPECT_FLOAT_EQ(stretchStep(r.value, r.lengthSeconds), r.step)
        << r.value << " at " << r.lengthSeconds << " s";
}

class Stretch : public testing::EditTest {
 protected:
  // A 16-bit stereo WAV document of `frames` frames: left 10 x frame, right -10 x frame.
  void loadFrames(std::int64_t frames, int rate) {
    Words w(static_cast<std::size_t>(2 * frames));
    for (std::int64_t f = 0; f < frames; ++f) {
      w[static_cast<std::size_t>(2 * f)] = static_cast<std::int16_t>(10 * f % 30000);
      w[static_cast<std::size_t>(2 * f + 1)] = static_cast<std::int16_t>(-10 * f % 30000);
    }
    load(16, 2, w);
    state.doc.sampleRate = rate;
    state.doc.fileKind = "wav";
    state.doc.lengthSeconds = static_cast<float>(frames) / static_cast<float>(rate);
  }
  int left(std::int64_t frame) const {
    return state.doc.samples[static_cast<std::size_t>(2 * frame)];
  }
  int right(std::int64_t frame) const {
    return state.doc.samples[static_cast<std::size_t>(2 * frame + 1)];
  }
};

TEST_F(Stretch, Value51KeepsEverySecondFrameAndHalvesTheLength) {
  loadFrames(1000, 1000);
  ASSERT_EQ(stretchBy(state, services, 51), StretchResult::Stretched);
  for (std::int64_t f = 0; f < 490; ++f) {
    ASSERT_EQ(left(f), 20 * f) << f;
    ASSERT_EQ(right(f), -20 * f) << f;
  }
  EXPECT_EQ(state.doc.audioBytes, 500 * 4);
  EXPECT_EQ(document::extentSeconds(state.doc), 0.5f);
  EXPECT_EQ(state.doc.dataBytes, 2000);
  EXPECT_TRUE(state.doc.modified);
}

TEST_F(Stretch, ValueMinus25Point5InterpolatesAFrameBetweenEachTwo) {
  loadFrames(1000, 1000);
  ASSERT_EQ(stretchBy(state, services, -25.5f), StretchResult::Stretched);
  for (std::int64_t f = 0; f < 1980; ++f) ASSERT_EQ(left(f), 5 * f) << f;
  EXPECT_EQ(state.doc.audioBytes, 2000 * 4);
  EXPECT_EQ(document::extentSeconds(state.doc), 2.0f);
}

TEST_F(Stretch, MonoStepsAlongItsOneChannel) {
  Words ramp(100);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(10 * i);
  load(16, 1, ramp);
  state.doc.fileKind = "wav";
  ASSERT_EQ(stretchBy(state, services, 51), StretchResult::Stretched);
  EXPECT_EQ(state.doc.audioBytes, 50 * 2);
  for (std::int64_t i = 0; i < 50; ++i) ASSERT_EQ(state.doc.samples[i], 20 * i) << i;
}

// The audio's end is stretched too: every frame of a rising ramp comes out, and a one-frame
// document keeps its frame.
TEST_F(Stretch, ReachesTheLastFrames) {
  loadFrames(100, 1000);
  for (std::size_t i = 0; i < 200; ++i) state.doc.samples[i] = static_cast<std::int16_t>(1000 + i);
  ASSERT_EQ(stretchBy(state, services, 1), StretchResult::Stretched);
  const std::int64_t frames = state.doc.audioBytes / 4;
  EXPECT_EQ(frames, 98);
  for (std::int64_t f = 1; f < frames; ++f) ASSERT_GT(left(f), left(f - 1)) << f;

  load(16, 2, {1234, -1234});
  state.doc.fileKind = "wav";
  ASSERT_EQ(stretchBy(state, services, 1), StretchResult::Stretched);
  EXPECT_EQ(left(0), 1234);
  EXPECT_EQ(right(0), -1234);
}

// A length field cut to whole seconds must not cut the audio: 10.5 s of audio become 5.25 s at
// step 2, with audio up to the end; the length display alone shows whole seconds.
TEST_F(Stretch, SizesTheResultFromTheAudioNotTheWholeSeconds) {
  loadFrames(10500, 1000);
  state.doc.lengthSeconds = 10;
  ASSERT_EQ(stretchBy(state, services, 51), StretchResult::Stretched);
  EXPECT_EQ(document::extentSeconds(state.doc), 5.25f);
  EXPECT_EQ(state.doc.audioBytes, 5250 * 4);
  EXPECT_EQ(state.doc.lastWord, 2 * 5250);
  EXPECT_EQ(state.doc.lengthTicks, 5.25f);
  EXPECT_EQ(state.view.spanMs, 5250) << "the view shows all of the audio";
  EXPECT_EQ(state.doc.lengthSeconds, 5.0f);
  EXPECT_EQ(state.texts.total, "0:05");
  EXPECT_EQ(left(5240), 10 * 10480 % 30000) << "audio reaches the end of the extent";
}

TEST_F(Stretch, RefusesOtherKindsAndDepths) {
  int stops = 0;
  services.stopPlayback = [&] { ++stops; };
  loadFrames(100, 1);
  state.doc.fileKind = "aif";
  const Words before = store();
  EXPECT_EQ(stretchBy(state, services, 51), StretchResult::NotWav);
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{kOnlyWavStretched});
  EXPECT_EQ(stops, 0);
  EXPECT_EQ(store(), before);

  state.doc.fileKind = "WAV";
  state.doc.bitsPerSample = 8;  // the 400 bytes now hold 200 frames: 200 s at 1 Hz
  EXPECT_EQ(stretchBy(state, services, 51), StretchResult::Not16Bit);
  EXPECT_EQ(prompts.messages().back(), kOnly16BitStretched);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(store(), before);
  EXPECT_EQ(state.texts.total, "3:20") << "the length display still follows the audio";
  EXPECT_FALSE(state.doc.modified);
}

// The panel that the command waits on: it stays open until the test's loop presses a button.
class FakeStretchBox final : public StretchWindow {
 public:
  void show() override {
    ++shown;
    open = true;
  }
  bool isOpen() const override { return open; }
  int shown = 0;
  bool open = false;
};

TEST_F(Stretch, WaitsForThePanelAndTakesItsValue) {
  loadFrames(1000, 1000);
  testing::WatchingLoop watching;
  platform::Services waiting{prompts, watching};
  FakeStretchBox box;
  watching.onYield = [&] {
    if (box.open && watching.yields == 3) {
      pressStretchApply(box, "51");
      box.open = false;
    }
  };
  EXPECT_EQ(stretchCommand(state, waiting, box), StretchResult::Stretched);
  EXPECT_EQ(box.shown, 1);
  EXPECT_GE(watching.yields, 3);
  EXPECT_EQ(document::extentSeconds(state.doc), 0.5f);
  EXPECT_FALSE(state.waitPanelVisible);
}

TEST_F(Stretch, CancelChangesNoSample) {
  loadFrames(1000, 1000);
  const Words before = store();
  testing::WatchingLoop watching;
  platform::Services waiting{prompts, watching};
  FakeStretchBox box;
  box.stretchValue = 51;  // from an earlier Apply
  watching.onYield = [&] {
    pressStretchCancel(box);
    box.open = false;
  };
  EXPECT_EQ(stretchCommand(state, waiting, box), StretchResult::Unchanged);
  EXPECT_EQ(store(), before);
  EXPECT_FALSE(state.doc.modified);
}

TEST_F(Stretch, APanelHiddenWithoutAButtonDoesNotRepeatTheLastApply) {
  loadFrames(1000, 1000);
  const Words before = store();
  testing::WatchingLoop watching;
  platform::Services waiting{prompts, watching};
  FakeStretchBox box;
  box.stretchValue = 51;  // from an earlier Apply
  watching.onYield = [&] { box.open = false; };
  EXPECT_EQ(stretchCommand(state, waiting, box), StretchResult::Unchanged);
  EXPECT_EQ(store(), before);
}

}  // namespace
}  // namespace kelvora::dsp
