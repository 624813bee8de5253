// The transport buttons and the recorder in the main window, driving a player on the null sound
// device whose clock the test moves, with Timer1 running the ticks.

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cmath>

#include "audio/player.h"
#include "audio/recorder.h"
#include "fileio/commands.h"
#include "platform/sound/capture_buffer.h"
#include "shell/startup.h"
#include "support/memory_settings.h"
#include "support/test_files.h"
#include "support/window_fixture.h"
#include "ui/main_window.h"

namespace kelvora::ui {
namespace {

// A three-second stereo document loaded. Commands run straight through: their yields serve no
// events, so Timer1 ticks only while the test waits.
class TransportTest : public testing::PlayerWindowFixture {
 protected:
  TransportTest() {
    loop.onYield = nullptr;
    state.doc.pendingPath =
        dir.write("t.wav", testing::canonicalWav(2, 8000, 16, testing::Bytes(8000 * 4 * 3, 0)));
    fileio::open(state, services);
    window.redrawScope();
  }

  testing::ScratchDir dir;
};

TEST_F(TransportTest, PlayRunsTimer1AndStopEndsIt) {
  auto* timer = window.findChild<QTimer*>("Timer1");
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->isActive());
  press("Play");
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 200);
  // A second of sound leaves the device, then the timer ticks.
  device.advanceMs(1000);
  auto* nnow = window.findChild<QLabel*>("NNow");
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return nnow->text().toStdString() == audio::timerText(5); }, 2000))
      << nnow->text().toStdString();
  // Play Loop while the timer runs keeps it running at its own interval.
  press("PlayLoop");
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 197);
  press("StopPlay");
  EXPECT_FALSE(timer->isActive());
}

// Closing stops play before the prompts: after Cancel neither the sound nor Timer1 runs on.
TEST_F(TransportTest, CloseCancelledLeavesNoSoundAndNoTimer) {
  platform::MemorySettings settings;
  window.setCloseHandler([&] { return shell::requestExit(state, services, settings); });
  press("Play");
  auto* timer = window.findChild<QTimer*>("Timer1");
  ASSERT_TRUE(timer->isActive());
  state.doc.modified = true;
  prompts.answer(platform::Answer::Cancel);
  EXPECT_FALSE(window.close());
  EXPECT_FALSE(timer->isActive());
  device.advanceMs(100);
  EXPECT_FALSE(player.sounding());
}

// Each Play shows the document's rate in SampRate, also over a rate typed there since.
TEST_F(TransportTest, PlayShowsTheDocumentsRateInSampRate) {
  auto* rate = window.findChild<QComboBox*>("SampRate");
  ASSERT_NE(rate, nullptr);
  for (const char* typed : {"22050", "8000x", ""}) {
    rate->setCurrentText(typed);
    press("Play");
    EXPECT_EQ(rate->currentText().toStdString(), "8000") << typed;
    press("StopPlay");
  }
}

// The play cursor follows the play position: after Stop, a zoom or a new document it no longer
// marks where play was.
struct CursorCase {
  const char* button;
  int presses;
};
void PrintTo(const CursorCase& c, std::ostream* os) {
  *os << c.button << " x" << c.presses;
}

class CursorHomeTest : public TransportTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorHomeTest, CursorGoesHome) {
  auto* cursor = window.findChild<QWidget*>("ScopeCursor_0");
  press("Play");
  device.advanceMs(1000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cursor->x() > 0; }, 2000));
  press("PauseBut");  // the timer stops, so nothing but the command moves the cursor
  const int before = cursor->x();
  ASSERT_GT(before, 0);
  for (int k = 0; k < GetParam().presses; ++k) press(GetParam().button);
  EXPECT_EQ(cursor->x(), 0);
  EXPECT_EQ(window.findChild<QWidget*>("ScopeCursor_1")->x(), 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, CursorHomeTest,
                         ::testing::Values(CursorCase{"StopPlay", 1}, CursorCase{"TimeDivLeft", 1},
                                           CursorCase{"TimeDivLeft", 2},
                                           CursorCase{"CreateWaveform", 1}));

TEST_F(TransportTest, CursorMovesAgainWhenPlayResumes) {
  auto* cursor = window.findChild<QWidget*>("ScopeCursor_0");
  press("Play");
  device.advanceMs(1000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cursor->x() > 0; }, 2000));
  press("StopPlay");
  ASSERT_EQ(cursor->x(), 0);
  press("Play");
  device.advanceMs(1400);
  EXPECT_TRUE(QTest::qWaitFor([&] { return cursor->x() > 0; }, 2000));
}

// Record, the RecFrame panel and a recording of clocked silence through the window.
class RecorderWindowTest : public testing::PlayerWindowFixture {
 protected:
  RecorderWindowTest() {
    loop.onYield = nullptr;
    window.setRecorder(&recorder);
  }

  platform::NullCaptureDevice capture;
  audio::Recorder recorder{capture, player};
};

TEST_F(RecorderWindowTest, RecordShowsThePanelAndStartStopMakeADocument) {
  auto* panel = window.panel("RecFrame");
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->isVisible());
  auto* record = find<PictureButton>("Recorder");
  QTest::mousePress(record, Qt::LeftButton);
  QTest::mouseRelease(record, Qt::LeftButton);
  EXPECT_TRUE(panel->isVisible());

  auto* rate = find<QComboBox>("RecSamplRate");
  auto* stereo = find<QCheckBox>("RecMono");
  auto* dub = find<QCheckBox>("Checkdub");
  auto* rip = find<QCheckBox>("CheckRip");
  auto* start = find<QPushButton>("StartRec");
  auto* stop = find<QPushButton>("StopRec");
  auto* now = find<QLabel>("RIP");
  EXPECT_EQ(rate->count(), 9);
  EXPECT_EQ(rate->currentText(), "44100");
  EXPECT_EQ(stereo->text(), "Record in Stereo");
  EXPECT_TRUE(stereo->isChecked());
  EXPECT_FALSE(dub->isChecked());
  EXPECT_FALSE(rip->isChecked());
  EXPECT_TRUE(start->isEnabled());
  EXPECT_FALSE(stop->isEnabled());
  EXPECT_FALSE(now->isVisible());
  EXPECT_EQ(now->text(), audio::kNowRecording);

  rip->click();
  dub->click();  // ticking Overdub unticks Rip
  EXPECT_TRUE(dub->isChecked());
  EXPECT_FALSE(rip->isChecked());
  dub->click();
  rate->setCurrentText("8000");
  stereo->click();

  start->click();
  EXPECT_TRUE(state.playback.recording);
  EXPECT_TRUE(now->isVisible());
  EXPECT_TRUE(stop->isEnabled());
  EXPECT_FALSE(start->isEnabled());
  auto* timer = find<QTimer>("Timer1");
  EXPECT_TRUE(timer->isActive());
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.capturedFrames() >= 4000; }, 3000));
  stop->click();
  EXPECT_FALSE(state.playback.recording);
  EXPECT_FALSE(timer->isActive());
  EXPECT_FALSE(now->isVisible());
  EXPECT_TRUE(start->isEnabled());
  EXPECT_EQ(state.doc.sampleRate, 8000);
  EXPECT_EQ(state.doc.channels, 1);
  EXPECT_GE(state.doc.lastWord, 4000);
  // About half a second: the length shows whole seconds, but the view spans all that was recorded.
  EXPECT_EQ(state.doc.lengthSeconds, std::floor(state.doc.lastWord / 8000.0));
  EXPECT_EQ(state.view.spanMs, std::llround(state.doc.lastWord * 1000.0 / 8000));
  EXPECT_EQ(window.windowTitle(), "Kelvora  | File:: untitled*");
  EXPECT_TRUE(panel->isVisible());  // the panel stays open
}

}  // namespace
}  // namespace kelvora::ui
