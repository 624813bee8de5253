// The effects window as a user meets it: opened by the FX button, boxes typed, sliders dragged,
// OK, Cancel and the effects timer applying the chain to a playing buffer.

#include "ui/fx_form.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "audio/effects.h"
#include "audio/player.h"
#include "platform/media_layer.h"
#include "platform/sound/null_sound_device.h"
#include "support/window_fixture.h"
#include "ui/main_window.h"
#include "ui/widgets.h"

namespace kelvora::ui {
namespace {

class FxFormTest : public testing::WindowFixture {
 protected:
  FxFormTest() { showWindow(window); }
  // Selecting all first makes the typed keys replace what the box holds, not add to it.
  void type(const char* box, const char* text) {
    auto* edit = find<QLineEdit>(box);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  QString text(const char* box) { return find<QLineEdit>(box)->text(); }
  // A second of a 16-bit stereo tone, playing.
  void startPlay() {
    Document& doc = state.doc;
    doc.bitsPerSample = 16;
    doc.channels = 2;
    doc.sampleRate = 44100;
    // At 16 bits and two channels a frame is 4 bytes, so 4 × 44100 = 176400 bytes is one second,
    // and the three counts are kept equal.
    doc.audioBytes = doc.dataBytes = doc.lastWord = 4 * 44100;
    doc.samples.dimension(doc.lastWord);
    doc.lengthSeconds = 1;
    doc.fileKind = "wav";
    resetView(state);
    // An ASSERT in a helper returns only from the helper, so a failed start ends startPlay but not
    // the test that called it.
    ASSERT_TRUE(player.play(state, services));
  }
  // Waits for FXTimer's next tick, which has applied the chain by the time the wait ends.
  void tick() {
    // The spy is made before the wait so that a timeout fired during the wait is counted; after
    // ten seconds the tick is reported as missing.
    QSignalSpy ticks(find<QTimer>("FXTimer"), &QTimer::timeout);
    EXPECT_TRUE(ticks.wait(10000)) << "FXTimer did not tick";
  }

  // Members are built in declaration order, so the device and media layer exist before the player
  // built from them, and the player before the form that is given it.
  platform::NullSoundDevice device{platform::NullSoundDevice::Clock::Manual};
  platform::NullMediaLayer media;
  audio::Player player{device, media};
  // The form gets the fixture's state, services and player; its last two arguments are null.
  FxForm window{state, services, &player, nullptr, nullptr};
};

TEST_F(FxFormTest, EveryNamedControlExistsWithItsStartState) {
  EXPECT_EQ(window.objectName(), "FXform");
  EXPECT_EQ(window.windowTitle(), "DX Special Effects");
  EXPECT_EQ(find<QLabel>("FXTitle")->text(), "Special Effects");
  for (const char* name :
       {"CheckEQ", "CheckChorus", "CheckDist", "CheckGarg", "CheckWave", "CheckComp", "CheckF"})
    EXPECT_FALSE(find<QCheckBox>(name)->isChecked()) << name;
  for (const char* name : {"CheckChorusSine", "CheckGargSine", "FCheckSin"})
    EXPECT_TRUE(find<QCheckBox>(name)->isChecked()) << name;
  for (const char* name : {"CheckChorusTri", "CheckGargTri", "FCheckTri"})
    EXPECT_FALSE(find<QCheckBox>(name)->isChecked()) << name;
  // The first box of the EQ, Compressor and Flanger panels starts with these texts.
  EXPECT_EQ(text("EQText_0"), "2960");
  EXPECT_EQ(text("CompText_4"), "2280");
  EXPECT_EQ(text("FText_5"), "76");
  EXPECT_EQ(find<QLineEdit>("WaveText_1")->toolTip(), "Enter a db value");
  EXPECT_TRUE(find("FXPanel_0")->isVisible());
  EXPECT_FALSE(find("FXPanel_5")->isVisible());
  // The timer stays off until the window is opened.
  EXPECT_FALSE(find<QTimer>("FXTimer")->isActive());
  // Clicking a panel's label shows that panel and hides the one shown before it.
  QTest::mouseClick(find("FXLabel_5"), Qt::LeftButton);
  EXPECT_TRUE(find("FXPanel_5")->isVisible());
  EXPECT_FALSE(find("FXPanel_0")->isVisible());
}

TEST_F(FxFormTest, OkHoldsTheOkTextsAndKeepsTheWindowOpen) {
  window.open();
  // Opening the window starts the timer.
  EXPECT_TRUE(find<QTimer>("FXTimer")->isActive());
  type("CompText_3", "0");
  type("DistText_0", "150");
  QTest::mouseClick(find<QPushButton>("FXOk"), Qt::LeftButton);
  // OK holds each typed value inside its box's range: 0 is raised to 1 and 150 lowered to 100.
  EXPECT_EQ(text("CompText_3"), "1");
  EXPECT_EQ(text("DistText_0"), "100");
  // OK sets the command that the next tick reads, and the window stays open.
  EXPECT_EQ(state.effects.effectCommand, "go");
  EXPECT_TRUE(window.isVisible());
  tick();
  EXPECT_EQ(state.effects.effectCommand, "");  // no buffer yet: nothing to attach to
  EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(FxFormTest, ChorusDelayTypedAs50GivesDirectXErrorOnOk) {
  startPlay();
  window.open();
  // The panel of label 1 is brought up before its check boxes and box are used.
  QTest::mouseClick(find("FXLabel_1"), Qt::LeftButton);
  find<QCheckBox>("CheckChorus")->click();
  // Two effects are ticked, so the chain holds more than one.
  find<QCheckBox>("CheckWave")->click();
  type("ChorusText_0", "50");
  QTest::mouseClick(find<QPushButton>("FXOk"), Qt::LeftButton);
  EXPECT_EQ(text("ChorusText_0"), "50");  // held only by its slider's release
  tick();
  // The unheld 50 reaches the chain on the tick, which reports the error through the prompts.
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{" DirectX error!"});

  // Held at 20 by a release of its slider, the chain goes on and play continues.
  auto* slider = find<QSlider>("ChorusSlider_0");
  // setSliderDown(true) then false emits sliderPressed and sliderReleased without moving the
  // slider, and the release writes the slider's own value, 20, over the typed 50.
  slider->setSliderDown(true);
  slider->setSliderDown(false);
  EXPECT_EQ(text("ChorusText_0"), "20");
  QTest::mouseClick(find<QPushButton>("FXOk"), Qt::LeftButton);
  tick();
  // Still one message: the held value goes through without a new error.
  EXPECT_EQ(prompts.messages().size(), 1u);
  // A nonzero buffer status and no pause show that play went on.
  EXPECT_NE(player.playBuffer()->status(), 0);
  EXPECT_FALSE(state.playback.paused);
}

// The Feed back sliders of Chorus and Flanger at both ends of their tracks: the chain takes what
// they write, and play goes on.
TEST_F(FxFormTest, FeedBackSlidersAtTheirEndsAreTaken) {
  startPlay();
  window.open();
  find<QCheckBox>("CheckChorus")->click();
  find<QCheckBox>("CheckF")->click();
  struct End {
    const char* slider;
    const char* box;
    int position;
    const char* text;
  };
  for (const End& end : {End{"ChorusSlider_2", "ChorusText_2", 0, "-100"},
                         End{"ChorusSlider_2", "ChorusText_2", 100, "100"},
                         End{"FSlider_3", "FText_3", 0, "100"},  // inverted: its top is 100
                         End{"FSlider_3", "FText_3", 100, "-100"}}) {
    auto* slider = find<QSlider>(end.slider);
    slider->setSliderDown(true);
    // setSliderPosition emits sliderMoved only when the position changes, so the slider first goes
    // to a neighbour; a jump from 0 to 0 would emit nothing and write no text.
    slider->setSliderPosition(end.position == 0 ? 1 : 99);  // so that the end is a move
    slider->setSliderPosition(end.position);
    slider->setSliderDown(false);
    // ChorusSlider_2 maps 0 to -100 and 100 to 100; FSlider_3 runs the other way.
    EXPECT_EQ(text(end.box), end.text) << end.slider << " at " << end.position;
    QTest::mouseClick(find<QPushButton>("FXOk"), Qt::LeftButton);
    tick();
    EXPECT_TRUE(prompts.messages().empty()) << end.slider << " at " << end.position;
    EXPECT_NE(player.playBuffer()->status(), 0);
  }
}

TEST_F(FxFormTest, CancelUnticksAllHidesAndStopsTheTimer) {
  window.open();
  for (const char* name : {"CheckEQ", "CheckDist", "CheckF"}) find<QCheckBox>(name)->click();
  // The first enabled flag shows the clicks reached the effects state before Cancel.
  EXPECT_TRUE(state.effects.enabled[0]);
  QTest::mouseClick(find<QPushButton>("FXCancel"), Qt::LeftButton);
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(find<QTimer>("FXTimer")->isActive());
  for (const char* name : {"CheckEQ", "CheckDist", "CheckF"})
    EXPECT_FALSE(find<QCheckBox>(name)->isChecked()) << name;
  // A value-initialised array is all false, so every effect must be off, not only the three
  // ticked.
  EXPECT_EQ(state.effects.enabled, (std::array<bool, kEffectCount>{}));
}

TEST_F(FxFormTest, WaveShapePairsAndPresets) {
  // The Sine and Triangle boxes of a pair untick each other, and ticking Triangle also writes
  // kTriangle into the effect record at index 1.
  find<QCheckBox>("CheckChorusTri")->click();
  EXPECT_FALSE(find<QCheckBox>("CheckChorusSine")->isChecked());
  EXPECT_EQ(std::get<fx::ChorusParams>(*audio::effectRecord(state.effects, 1)).waveform,
            fx::kTriangle);
  find<QCheckBox>("FCheckSin")->click();  // unticking Sine ticks Triangle
  EXPECT_TRUE(find<QCheckBox>("FCheckTri")->isChecked());

  // NoiseReduction and BassBoost each write preset texts into the EQ boxes, and ticking one
  // unticks the other.
  find<QCheckBox>("NoiseReduction")->click();
  EXPECT_EQ(text("EQText_2"), "12");
  find<QCheckBox>("BassBoost")->click();
  EXPECT_FALSE(find<QCheckBox>("NoiseReduction")->isChecked());
  EXPECT_EQ(text("EQText_0"), "80");
  EXPECT_EQ(text("EQText_1"), "14");
  EXPECT_EQ(text("EQText_2"), "12");
  // 1440 twips at 15 twips a step is 96, and the gain mapping gives 96 × 0.3 − 15 = 13.8, shown in
  // EQText_1 as 14.
  EXPECT_EQ(find<QSlider>("EQSlider_1")->value(), 96);  // knob at 1440 twips
}

TEST_F(FxFormTest, DraggingAKnobWritesItsSliderValue) {
  auto* slider = find<QSlider>("CompSlider_3");  // Attack, inverted: v × 4
  slider->setSliderDown(true);
  slider->setSliderPosition(30);
  // The text is written during the drag, before the release; 280 is 4 × 70, the mirror of position
  // 30 on a track running to 100.
  EXPECT_EQ(text("CompText_3"), "280");
  slider->setSliderDown(false);
  auto* gain = find<QSlider>("EQSlider_1");  // Gain: y × 0.3 − 15
  gain->setSliderDown(true);
  gain->setSliderPosition(10);
  gain->setSliderDown(false);
  // 10 × 0.3 − 15 = −12.
  EXPECT_EQ(text("EQText_1"), "-12");
}

using FxButton = testing::MainWindowFixture;

// Clicking the main window's FX picture button must leave a visible FXform child with its timer
// running; closing the form stops the timer and clears fxTimerOn in the shared state.
TEST_F(FxButton, OpensTheEffectsWindowAndClosingStopsItsTimer) {
  auto* fx = window.findChild<PictureButton*>("FX");
  ASSERT_NE(fx, nullptr);
  QTest::mouseClick(fx, Qt::LeftButton);
  auto* form = window.findChild<FxForm*>("FXform");
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->findChild<QTimer*>("FXTimer")->isActive());
  form->close();
  EXPECT_FALSE(form->findChild<QTimer*>("FXTimer")->isActive());
  EXPECT_FALSE(state.effects.fxTimerOn);
}

}  // namespace
}  // namespace kelvora::ui
