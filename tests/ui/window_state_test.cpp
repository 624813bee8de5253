// What the main window shows stays true to the document: the caption's mark, Total Time after
// Erase, the buffer labels after Open, the view slider's reach; files dropped on the window; Play
// and Record lit while they sound and the level meters beside the Timer.

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>

#include "audio/recorder.h"
#include "fileio/commands.h"
#include "platform/sound/capture_buffer.h"
#include "support/media_files.h"
#include "support/test_files.h"
#include "support/window_fixture.h"
#include "ui/level_meter.h"
#include "ui/main_window.h"

namespace kelvora::ui {
namespace {

// A stereo sine of `peak` (16-bit words) at 1 kHz, `seconds` long, as a WAV file's data.
testing::Bytes sine(int rate, double seconds, int peak) {
  std::vector<std::int16_t> words;
  for (int f = 0; f < static_cast<int>(seconds * rate); ++f) {
    const auto v = static_cast<std::int16_t>(
        std::lround(peak * std::sin(2 * std::numbers::pi * 1000 * f / rate)));
    words.push_back(v);
    words.push_back(v);
  }
  return testing::le16(words);
}

class WindowStateTest : public testing::PlayerWindowFixture {
 protected:
  WindowStateTest() { loop.onYield = nullptr; }

  // A 16-bit stereo 44100 Hz WAV of a sine at half of full scale (-6.02 dBFS).
  std::string wav(const std::string& name, double seconds = 3) {
    return dir.write(name, testing::canonicalWav(2, 44100, 16, sine(44100, seconds, 16384)));
  }
  void open(const std::string& path) {
    state.doc.pendingPath = path;
    ASSERT_EQ(fileio::open(state, services), fileio::OpenResult::Loaded);
    window.redrawScope();
  }
  // Drops `path` on the window as a file manager would, and waits until the window is done
  // with it (it opens once the drop has returned).
  void drop(const std::string& path, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    const QPoint at = window.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, modifiers);
    QApplication::sendEvent(&window, &event);
    ASSERT_TRUE(event.isAccepted());
    QApplication::processEvents();
  }
  int stars() const { return static_cast<int>(window.windowTitle().count('*')); }
  QString label(const char* name) const { return find<QLabel>(name)->text(); }

  testing::ScratchDir dir;
};

// One "*" however many changes, none once saved; a generated document is unsaved too.
TEST_F(WindowStateTest, TheCaptionMarksAModifiedDocumentOnce) {
  open(wav("t.wav"));
  EXPECT_EQ(stars(), 0);
  state.sel.lBoxVisible = true;
  state.sel.boxLeft = 1000;
  state.sel.boxWidth = 3000;
  for (const char* word : {"fadein", "fadeout", "smooth"}) window.runEditWord(word);
  EXPECT_EQ(stars(), 1) << window.windowTitle().toStdString();
  EXPECT_TRUE(window.windowTitle().endsWith("*"));
  prompts.choose(dir.path("saved.wav").string());
  press("SaveWav");
  EXPECT_EQ(stars(), 0) << window.windowTitle().toStdString();
  press("CreateWaveform");
  EXPECT_EQ(window.windowTitle(), "Kelvora  | untitled.wav*");
}

TEST_F(WindowStateTest, EraseEmptiesTotalTimeAndOpenClearsTheBufferLabels) {
  open(wav("t.wav"));
  EXPECT_EQ(label("Total"), "0:03");
  press("Eraser");
  EXPECT_EQ(label("Total"), "0:00");
  // Marks on one document say nothing of the next.
  state.sel.buffStartTime = " 0:01.50";
  state.sel.bufftime = " 0:00.25";
  state.sel.lBoxVisible = true;
  window.redrawScope();
  EXPECT_EQ(label("Bufftime"), " 0:00.25");
  open(wav("u.wav"));
  EXPECT_EQ(label("BuffStartTime"), "");
  EXPECT_EQ(label("Bufftime"), "");
  EXPECT_FALSE(find("LBox")->isVisible());
}

// The view slider dragged as far right as it goes shows the last second of the audio.
TEST_F(WindowStateTest, TheSlidersLastPositionShowsTheAudiosLastSecond) {
  open(wav("t.wav", 10));
  state.view.spanMs = 1000;
  window.redrawScope();
  // The pointer moves right a pixel at a time; each position is given, as the mouse gives it,
  // relative to where the slider is then.
  auto* slider = find("ViewSlider");
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(5, 5));
  for (int x = slider->x() + 5; x < find("Frame1")->width(); ++x) {
    const QPoint at(x - slider->x(), 5);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(slider->mapToGlobal(at)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &move);
  }
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(5, 5));
  const double endMs = state.view.viewStartMs + static_cast<double>(state.view.spanMs);
  EXPECT_GT(endMs, 9950);
  EXPECT_LE(endMs, 10000);
  EXPECT_EQ(label("TimeLabel_5").left(6), " 0:09.");
}

TEST_F(WindowStateTest, ADroppedWavOpensAfterTheSaveChangesQuestion) {
  open(wav("first.wav"));
  state.doc.modified = true;
  const std::string second = wav("second.wav", 2);
  prompts.answer(platform::Answer::No);
  drop(second);
  EXPECT_EQ(prompts.shown().front().title, "Save Changes?");
  EXPECT_EQ(state.doc.filePath, second);
  EXPECT_EQ(label("Total"), "0:02");
  EXPECT_EQ(window.windowTitle().toStdString(), "Kelvora  | File:: " + second);
  EXPECT_EQ(prompts.unexpected(), 0);
}

// A dropped MP3 goes to the media player; with Shift held it is imported into the store, and a
// dropped FLAC is imported as Open would import it.
TEST_F(WindowStateTest, ShiftDropOpensForEditingAndImportedKindsAreTaken) {
  const std::string mp3 = testing::encodedTone(dir, "song.mp3", 1);
  ASSERT_FALSE(mp3.empty());
  drop(mp3);
  EXPECT_EQ(state.doc.fileKind, "mp3");
  EXPECT_EQ(state.doc.audioBytes, 0);
  drop(mp3, Qt::ShiftModifier);
  EXPECT_EQ(state.doc.fileKind, "wav");
  EXPECT_EQ(state.doc.filePath, mp3);
  EXPECT_GT(state.doc.audioBytes, 44100 * 2);

  const std::string flac = dir.path("take.flac").string();
  ASSERT_EQ(std::system(("sox -n -b 16 -r 48000 -c 2 '" + flac + "' synth 2 sine 440").c_str()), 0);
  drop(flac);
  EXPECT_EQ(state.doc.filePath, flac);
  EXPECT_EQ(state.doc.sampleRate, 48000);
  EXPECT_EQ(state.doc.audioBytes, 2 * 48000 * 4);
  EXPECT_EQ(prompts.unexpected(), 0);
}

TEST_F(WindowStateTest, ADroppedPlayListFillsThePlayList) {
  const std::string a = wav("a.wav"), b = wav("b.wav");
  const std::string list = dir.path("trip.plf").string();
  std::ofstream(list) << a << "\n" << b << "\n";
  drop(list);
  EXPECT_TRUE(find("Playlistframe")->isVisible());
  auto* grid = find<QTableWidget>("GridList");
  ASSERT_GE(grid->rowCount(), 3);
  EXPECT_EQ(grid->item(1, 1)->text().toStdString(), a);
  EXPECT_EQ(grid->item(2, 1)->text().toStdString(), b);
  EXPECT_EQ(state.doc.filePath, "");  // the document is not touched
}

TEST_F(WindowStateTest, OtherFilesAreNotTaken) {
  const std::string text = dir.write("notes.txt", testing::Bytes{'h', 'i'});
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(text))});
  QDragEnterEvent enter(window.rect().center(), Qt::CopyAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  EXPECT_FALSE(enter.isAccepted());
  EXPECT_FALSE(window.openDropped(text));
}

// A -6 dBFS sine played through the null device reads -6 dB on both meters; Play is lit while
// it sounds and the meters go once it stops.
TEST_F(WindowStateTest, PlayLightsUpAndTheMetersReadThePeakLevel) {
  open(wav("t.wav"));
  auto* play = find<PictureButton>("Play");
  auto* meter = find<LevelMeter>("LevelMeter");
  EXPECT_FALSE(play->active());
  EXPECT_FALSE(meter->isVisible());
  press("Play");
  EXPECT_TRUE(play->active());
  EXPECT_TRUE(meter->isVisible());
  device.advanceMs(300);
  ASSERT_TRUE(QTest::qWaitFor([&] { return meter->holdDb(1) > -20; }, 5000));
  for (int c = 0; c < 2; ++c) {
    EXPECT_NEAR(meter->holdDb(c), -6.02, 0.5) << c;
    EXPECT_LE(meter->levelDb(c), meter->holdDb(c) + 1e-9) << c;
  }
  press("StopPlay");
  EXPECT_FALSE(play->active());
  EXPECT_FALSE(meter->isVisible());
}

TEST(MeterChannel, HoldsThePeakThenFalls) {
  MeterChannel m;
  EXPECT_EQ(m.levelDb(), MeterChannel::kFloorDb);
  m.feed(0.5f, 0);
  EXPECT_NEAR(m.levelDb(), -6.02, 0.01);
  EXPECT_NEAR(m.holdDb(), -6.02, 0.01);
  m.feed(0.0f, 500);  // silence: the level falls by 12 dB, the hold stays
  EXPECT_NEAR(m.levelDb(), -18.02, 0.01);
  EXPECT_NEAR(m.holdDb(), -6.02, 0.01);
  m.feed(0.0f, 1000);
  m.feed(0.0f, 2000);  // past the hold time: the hold falls too, never below the level
  EXPECT_LT(m.holdDb(), -6.1);
  EXPECT_GE(m.holdDb(), m.levelDb());
  m.feed(1.0f, 2100);  // a louder peak lifts both at once
  EXPECT_EQ(m.levelDb(), 0);
  EXPECT_EQ(m.holdDb(), 0);
  EXPECT_EQ(peakDb(0), MeterChannel::kFloorDb);
  EXPECT_EQ(peakDb(1e-9f), MeterChannel::kFloorDb);
}

// Record is lit while it records and the meters read the input.
class RecordLightTest : public WindowStateTest {
 protected:
  RecordLightTest() { window.setRecorder(&recorder); }
  platform::NullCaptureDevice capture;
  audio::Recorder recorder{capture, player};
};

TEST_F(RecordLightTest, RecordIsLitWhileItRecords) {
  press("Recorder");
  auto* record = find<PictureButton>("Recorder");
  EXPECT_FALSE(record->active());
  find<QPushButton>("StartRec")->click();
  EXPECT_TRUE(record->active());
  EXPECT_TRUE(find("LevelMeter")->isVisible());
  EXPECT_FALSE(find<PictureButton>("Play")->active());
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.capturedFrames() >= 4410; }, 5000));
  find<QPushButton>("StopRec")->click();
  EXPECT_FALSE(record->active());
  EXPECT_FALSE(find("LevelMeter")->isVisible());
}

}  // namespace
}  // namespace kelvora::ui
