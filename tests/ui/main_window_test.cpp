// The main window as a user meets it: controls found by name, pressed and dragged.

#include "ui/main_window.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <tuple>
#include <vector>

#include <cmath>

#include "audio/player.h"
#include "audio/recorder.h"
#include "fileio/commands.h"
#include "fileio/test_files.h"
#include "platform/media_layer.h"
#include "platform/memory_settings.h"
#include "platform/mixer/capture_buffer.h"
#include "platform/mixer/null_sound_device.h"
#include "platform/scripted_prompts.h"
#include "shell/startup.h"
#include "ui/edit_control_box.h"
#include "ui/layout.h"
#include "ui/look.h"
#include "ui/scope_view.h"
#include "watching_loop.h"

namespace kelvora::ui {
namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() : window(state, services) {
    // Each yield brings the window up to date and serves events, as the program's loop does,
    // and notes whether the wait panel was showing.
    loop.onYield = [this] {
      window.refresh();
      QApplication::processEvents();
      auto* wait = window.findChild<QWidget*>("WaitPanel");
      waitPanelSeen = waitPanelSeen || (wait != nullptr && wait->isVisible());
    };
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  template <typename T = QWidget>
  T* find(const char* name) {
    auto* w = window.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  AppState state;
  platform::ScriptedPrompts prompts;
  testing::WatchingLoop loop;
  bool waitPanelSeen = false;
  platform::Services services{prompts, loop};
  MainWindow window;
};

TEST_F(MainWindowTest, EveryNamedControlExistsWithItsStartText) {
  EXPECT_EQ(window.objectName(), "Form1");
  EXPECT_EQ(window.windowTitle(), "Kelvora");
  for (const char* name : {"Frame1",
                           "Frame2",
                           "Frame3",
                           "Frame4",
                           "Frame5",
                           "LBox",
                           "RBox",
                           "ScopeCursor_0",
                           "ScopeCursor_1",
                           "HSlider11_0",
                           "HSlider11_1",
                           "HSlider11_2",
                           "HSlider11_3",
                           "PanSlider1",
                           "FreqDisplay_0",
                           "FreqDisplay_1",
                           "FreqDisplay_2",
                           "FreqDisplay_3",
                           "FunctionBox_0",
                           "FunctionBox_1",
                           "FormatBox_0",
                           "FormatBox_1",
                           "FormatBox_2",
                           "SampRate",
                           "Duration",
                           "CreateWaveform",
                           "LockVol",
                           "HelpBut",
                           "WinPlayVol",
                           "WinRecVol",
                           "NextBut",
                           "Prev",
                           "Play",
                           "PlayLoop",
                           "PauseBut",
                           "StopPlay",
                           "Recorder",
                           "SaveWav",
                           "Eraser",
                           "AmplitudeButt",
                           "Conversion",
                           "EchoButt",
                           "FX",
                           "MusicNote",
                           "Undo",
                           "PlayList",
                           "Extract",
                           "Modulation",
                           "Mix",
                           "Prop",
                           "WaitPanel"}) {
    EXPECT_NE(window.findChild<QWidget*>(name), nullptr) << name;
  }
  EXPECT_EQ(find<QLabel>("NNow")->text(), "00:00");
  EXPECT_EQ(find<QLabel>("Total")->text(), "00:00");
  EXPECT_EQ(find<QLabel>("Channels")->text(), "Stereo");
  EXPECT_EQ(find<QLabel>("BitRate")->text(), "16 BIT");
  EXPECT_EQ(find<QLabel>("CopySize")->text(), "0:00");
  EXPECT_EQ(find("Undo")->toolTip(), "Undo Last Action");
  EXPECT_TRUE(find<QCheckBox>("AutoTrack")->isChecked());
  EXPECT_EQ(find<QLineEdit>("FreqDisplay_2")->text(), "1000");
  EXPECT_EQ(find<QLineEdit>("Duration")->text(), "10");
  EXPECT_EQ(find<QComboBox>("SampRate")->currentText(), "44100");
  EXPECT_EQ(find<QComboBox>("SampRate")->itemText(4), "22025");
  EXPECT_EQ(find<QComboBox>("FunctionBox_1")->count(), 5);
  EXPECT_EQ(find<QComboBox>("FormatBox_2")->itemText(3), "PSK");
  EXPECT_EQ(find("Eraser")->toolTip(),
            "Erase current Waveform. Caution this will delete everything!");
  EXPECT_EQ(find("PlayLoop")->toolTip(), "Play Waveform Continuosly");
  EXPECT_EQ(find("Prop")->toolTip(), "16 Track Mixer");
  // The undo window: no title, its controls with their texts, the check box ticked.
  auto* undoForm = find("UndoForm");
  EXPECT_EQ(undoForm->windowTitle(), "");
  EXPECT_TRUE(undoForm->windowFlags().testFlag(Qt::Tool));
  EXPECT_FALSE(undoForm->isVisible());
  EXPECT_EQ(undoForm->size(), toPixels(TwipsRect{0, 0, 3840, 2610}, kDesignPixelsPerTwip).size());
  EXPECT_EQ(find<QLabel>("UndoLab")->text(), "Undo");
  EXPECT_TRUE(find<QLabel>("UndoLab")->font().bold());
  EXPECT_TRUE(find<QLabel>("UndoLab")->font().italic());
  EXPECT_EQ(find<QPushButton>("UndoBut")->text(), "Can't Undo");
  EXPECT_EQ(find<QCheckBox>("EnabledCheck")->text(), "Enable Undo");
  EXPECT_TRUE(find<QCheckBox>("EnabledCheck")->isChecked());
  EXPECT_EQ(find<QLabel>("Label1")->text(),
            "Some Operations can't be undone. Disabling Undo wil result in faster performance.");
  EXPECT_EQ(find<LevelSlider>("PanSlider1")->myvalue(), "0");
  EXPECT_FALSE(find("LBox")->isVisible());
  EXPECT_FALSE(find("WaitPanel")->isVisible());
  auto* grid = find<QTableWidget>("GridList");
  EXPECT_EQ(grid->item(0, 0)->text(), "TR#");
  EXPECT_EQ(grid->item(0, 1)->text(), "Track Name");
  EXPECT_EQ(grid->item(1, 1)->text(), "1");
  EXPECT_EQ(grid->columnWidth(1), px(5000));
}

TEST_F(MainWindowTest, FramesSitAtTheirLayoutPlaces) {
  EXPECT_EQ(find("Frame1")->geometry(), pxRect(120, 120, 15015, 5655));
  EXPECT_EQ(find("Frame4")->geometry(), pxRect(120, 5880, 15015, 3975));
  EXPECT_EQ(find("Frame5")->geometry(), pxRect(120, 9960, 15015, 735));
  EXPECT_EQ(find("Mix")->x(), px(11280));
  EXPECT_EQ(find("WinPlayVol")->geometry(), pxRect(13080, 3240, 1200, 450));
}

TEST_F(MainWindowTest, PictureButtonShowsPressedImageAndRunsOnRelease) {
  auto* eraser = find<PictureButton>("Eraser");
  state.doc.lastWord = 99;
  QTest::mousePress(eraser, Qt::LeftButton);
  EXPECT_TRUE(eraser->pressedImageVisible());
  EXPECT_EQ(state.doc.lastWord, 99);  // nothing yet
  QTest::mouseRelease(eraser, Qt::LeftButton);
  EXPECT_FALSE(eraser->pressedImageVisible());
  EXPECT_EQ(state.doc.lastWord, 10);
}

TEST_F(MainWindowTest, OpenLoadsThroughTheDialogWithTheWaitPanelShowing) {
  testing::ScratchDir dir;
  const std::string path =
      dir.write("Tone.wav", testing::canonicalWav(1, 8000, 16, testing::Bytes(8000 * 2 * 3, 1)));
  prompts.choose(path);
  auto* open = find<PictureButton>("OpenFile");
  QTest::mousePress(open, Qt::LeftButton);
  QTest::mouseRelease(open, Qt::LeftButton);
  EXPECT_TRUE(waitPanelSeen);
  EXPECT_FALSE(find("WaitPanel")->isVisible());
  EXPECT_EQ(window.windowTitle().toStdString(), "Kelvora  | File:: " + path);
  EXPECT_EQ(find<QLabel>("Total")->text(), "0:03");
  EXPECT_EQ(find<QLabel>("Channels")->text(), "Mono");
  EXPECT_EQ(find<QLabel>("BitRate")->text(), "16 BITS");
  EXPECT_EQ(find<QComboBox>("SampRate")->currentText(), "8000");
  EXPECT_EQ(find<QLineEdit>("Duration")->text(), "3");
  EXPECT_EQ(find("NextBut")->toolTip(), "Fast Forward");
}

TEST_F(MainWindowTest, PanelsOpenAndHideByTheTable) {
  auto release = [&](const char* name) {
    QTest::mousePress(find(name), Qt::LeftButton);
    QTest::mouseRelease(find(name), Qt::LeftButton);
  };
  release("AmplitudeButt");
  EXPECT_TRUE(find("AmpWin")->isVisible());
  release("EchoButt");
  EXPECT_TRUE(find("EchoWin")->isVisible());
  EXPECT_FALSE(find("AmpWin")->isVisible());
  release("PlayList");  // hides nothing
  EXPECT_TRUE(find("EchoWin")->isVisible());
  EXPECT_TRUE(find("Playlistframe")->isVisible());
  release("MusicNote");
  EXPECT_FALSE(find("EchoWin")->isVisible());
  EXPECT_TRUE(find("Playlistframe")->isVisible());

  QTest::mouseClick(find<QPushButton>("Command8"), Qt::LeftButton);  // playlist "X"
  EXPECT_FALSE(find("Playlistframe")->isVisible());
  QTest::mouseClick(find<QPushButton>("Command2"), Qt::LeftButton);  // notes "Cancel"
  EXPECT_FALSE(find("Music")->isVisible());
  // Panels opened later reopen where they were.
  EXPECT_EQ(find("Music")->pos(), QPoint(px(2280), px(720)));
}

TEST_F(MainWindowTest, PanelsDragWithTheLeftButtonOnly) {
  window.showPanel("Frame6");
  auto* panel = find("Frame6");
  auto* picture = find("Image10");
  const QPoint start = panel->pos();
  const QPoint grab(40, 60);
  QTest::mousePress(picture, Qt::LeftButton, {}, grab);
  QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(30, 20)),
                   QPointF(picture->mapToGlobal(grab + QPoint(30, 20))), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(picture, &move);
  EXPECT_EQ(panel->pos(), start + QPoint(30, 20));

  QTest::mouseRelease(picture, Qt::LeftButton, {}, grab + QPoint(30, 20));
  const QPoint moved = panel->pos();
  QTest::mousePress(picture, Qt::RightButton, {}, grab);
  QMouseEvent rightMove(QEvent::MouseMove, QPointF(grab + QPoint(50, 50)),
                        QPointF(picture->mapToGlobal(grab + QPoint(50, 50))), Qt::NoButton,
                        Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(picture, &rightMove);
  EXPECT_EQ(panel->pos(), moved);
}

TEST_F(MainWindowTest, SlidersCarryMyvalueAndRaiseOneChange) {
  auto* volume = find<LevelSlider>("HSlider11_2");
  int changes = 0, index = -1;
  QObject::connect(volume, &LevelSlider::changed, [&](int i) {
    ++changes;
    index = i;
  });
  volume->setProperty("myvalue", "37");
  EXPECT_EQ(volume->myvalue(), "37");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(index, 2);
  auto* pan = find<LevelSlider>("PanSlider1");
  pan->setMyvalue("-100");
  EXPECT_EQ(pan->myvalue(), "-100");
  pan->setMyvalue("-250");  // beyond the range: held at its end
  EXPECT_EQ(pan->myvalue(), "-100");
}

TEST_F(MainWindowTest, CloseAsksAboutChangesAndCancelKeepsTheWindow) {
  state.doc.modified = true;
  prompts.answer(platform::Answer::Cancel);
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  prompts.answer(platform::Answer::No);
  EXPECT_TRUE(window.close());
}

}  // namespace
}  // namespace kelvora::ui

namespace kelvora::ui {
namespace {

// A loaded ten-second stereo document on screen.
class ScopeWindowTest : public MainWindowTest {
 protected:
  ScopeWindowTest() {
    const std::string path = dir.write(
        "ten.wav", testing::canonicalWav(2, 44100, 16, testing::Bytes(44100 * 4 * 10, 0x10)));
    state.doc.pendingPath = path;
    fileio::open(state, services);
    window.redrawScope();
  }
  void drag(QWidget* w, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(w, button, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(w->mapToGlobal(to)), Qt::NoButton,
                     button, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, button, {}, to);
  }
  testing::ScratchDir dir;
};

TEST_F(ScopeWindowTest, RedrawShowsTheTimeLabelsAndSpan) {
  EXPECT_EQ(find<QLabel>("TimeLabel_0")->text(), " 0:00.000");
  EXPECT_EQ(find<QLabel>("TimeLabel_5")->text(), " 0:10.000");
  EXPECT_EQ(find<QLineEdit>("SpanSec")->text(), "10");
  auto* zoomIn = find<PictureButton>("TimeDivLeft");
  QTest::mousePress(zoomIn, Qt::LeftButton);
  QTest::mouseRelease(zoomIn, Qt::LeftButton);
  EXPECT_EQ(state.view.spanMs, 5000);
  EXPECT_EQ(find<QLineEdit>("SpanSec")->text(), "5");
  EXPECT_EQ(find<QLabel>("TimeLabel_5")->text(), " 0:05.000");
}

TEST_F(ScopeWindowTest, MarkingWithTheMouseShowsBoxesAndBufferTimes) {
  auto* left = find<ScopeView>("Frame2");
  const int lower = left->height() * 3 / 4;  // a press low in the left view marks both channels
  drag(left, QPoint(left->width() / 2, lower), QPoint(left->width() * 6 / 10, lower));
  EXPECT_TRUE(find("LBox")->isVisible());
  EXPECT_TRUE(find("RBox")->isVisible());
  EXPECT_FALSE(find<QLabel>("BuffStartTime")->text().isEmpty());
  EXPECT_FALSE(find<QLabel>("Bufftime")->text().isEmpty());
  EXPECT_NEAR(find("LBox")->width(), left->width() / 10, 2);

  QTest::mousePress(left, Qt::LeftButton, {}, QPoint(10, 10));  // a press on a marked view clears
  EXPECT_FALSE(find("LBox")->isVisible());
  EXPECT_FALSE(find("RBox")->isVisible());
}

TEST_F(ScopeWindowTest, RightButtonHandsOffToThePaletteUntilItCloses) {
  auto* left = find<ScopeView>("Frame2");
  drag(left, QPoint(left->width() / 2, 10), QPoint(left->width() / 2 + left->width() / 10, 10));
  EXPECT_TRUE(find("LBox")->isVisible());
  EXPECT_FALSE(find("RBox")->isVisible());
  QWidget* palette = nullptr;
  QTimer::singleShot(0, [&] {
    palette = window.findChild<QWidget*>("EditControlBox");
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->isVisible());
    palette->close();
  });
  QTest::mousePress(left, Qt::RightButton, {}, QPoint(left->width() / 2, 10));
  EXPECT_EQ(state.sel.editCommand, "quit");
  EXPECT_FALSE(palette->isVisible());
  // Half of the 10 s view, in words, to within the pixel the press fell on.
  EXPECT_NEAR(state.sel.selStart, 44100 * 10, 2 * 44100 * 4 * 10 / left->width());
  EXPECT_EQ(state.sel.selStart % 2, 0);
  EXPECT_NEAR(state.sel.selLength, 44100 * 2, 2 * 44100 * 4 * 10 / left->width());
}

TEST_F(ScopeWindowTest, ViewSliderDragsTheView) {
  auto* zoomIn = find<PictureButton>("TimeDivLeft");
  QTest::mousePress(zoomIn, Qt::LeftButton);
  QTest::mouseRelease(zoomIn, Qt::LeftButton);  // half the document in view
  auto* slider = find("ViewSlider");
  const int before = slider->x();
  drag(slider, QPoint(5, 5), QPoint(5 + slider->width() / 2, 5));
  EXPECT_GT(state.view.viewStart, 0);
  EXPECT_EQ(state.view.viewStart % 2, 0);
  EXPECT_GT(slider->x(), before);
}

}  // namespace
}  // namespace kelvora::ui

namespace kelvora::ui {
namespace {

TEST_F(MainWindowTest, CreateButtonSynthesisesFromTheControls) {
  find<QLineEdit>("Duration")->setText("2.5");
  find<QComboBox>("SampRate")->setCurrentText("22050");
  find<QComboBox>("FunctionBox_1")->setCurrentText("SQUARE");
  auto* create = find<PictureButton>("CreateWaveform");
  QTest::mousePress(create, Qt::LeftButton);
  QTest::mouseRelease(create, Qt::LeftButton);
  EXPECT_EQ(state.doc.sampleRate, 22050);
  EXPECT_EQ(state.doc.lastWord, 220500);  // 2.5 s, 4 bytes a frame
  EXPECT_TRUE(state.doc.modified);
  EXPECT_EQ(find<QLabel>("Total")->text(), "0:02");
  EXPECT_EQ(find<QLineEdit>("Duration")->text(), "2.5");
  EXPECT_TRUE(waitPanelSeen);

  find<QLineEdit>("FreqDisplay_0")->setText("5");  // below the range
  prompts.answer(platform::Answer::No);            // the new document is not saved first
  QTest::mousePress(create, Qt::LeftButton);
  QTest::mouseRelease(create, Qt::LeftButton);
  EXPECT_EQ(prompts.messages().back(), "Left Frequency is out of range");
}

TEST_F(MainWindowTest, NotePanelSetsAFrequencyBox) {
  window.showPanel("Music");
  auto* a4 = find<ClickLabel>("NL_57");
  EXPECT_EQ(a4->text(), "A4");
  EXPECT_EQ(find<QLabel>("NL_107")->text(), "B8");
  QTest::mouseClick(a4, Qt::LeftButton);
  EXPECT_EQ(find<QLabel>("NoteSel")->text(), "A4");
  QTest::mouseClick(find<QPushButton>("SetRiteFreq"), Qt::LeftButton);
  EXPECT_EQ(find<QLineEdit>("FreqDisplay_1")->text(), "440");
  EXPECT_EQ(find<QLineEdit>("FreqDisplay_0")->text(), "1000");
}

TEST_F(MainWindowTest, LockedAmplitudesMoveTogether) {
  auto* left = find<LevelSlider>("HSlider11_0");
  auto* right = find<LevelSlider>("HSlider11_1");
  left->setMyvalue("80");
  EXPECT_EQ(right->myvalue(), "50");  // not locked yet
  find<QCheckBox>("LockVol")->setChecked(true);
  EXPECT_EQ(right->myvalue(), "80");
  right->setMyvalue("20");
  EXPECT_EQ(left->myvalue(), "20");
  find<QCheckBox>("LockVol")->setChecked(false);
  left->setMyvalue("70");
  EXPECT_EQ(right->myvalue(), "20");
}

}  // namespace
}  // namespace kelvora::ui

namespace kelvora::ui {
namespace {

// The transport buttons driving a player on the null device, with Timer1 running the ticks.
class TransportTest : public ::testing::Test {
 protected:
  TransportTest()
      : device(platform::NullSoundDevice::Clock::Manual),
        player(device, media),
        window(state, services, &player) {
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    state.doc.pendingPath =
        dir.write("t.wav", testing::canonicalWav(2, 8000, 16, testing::Bytes(8000 * 4 * 3, 0)));
    fileio::open(state, services);
    window.redrawScope();
  }
  void release(const char* name) {
    auto* b = window.findChild<PictureButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    QTest::mousePress(b, Qt::LeftButton);
    QTest::mouseRelease(b, Qt::LeftButton);
  }

  testing::ScratchDir dir;
  AppState state;
  platform::ScriptedPrompts prompts;
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
  platform::NullSoundDevice device;
  platform::NullMediaLayer media;
  audio::Player player;
  MainWindow window;
};

TEST_F(TransportTest, PlayRunsTimer1AndStopEndsIt) {
  auto* timer = window.findChild<QTimer*>("Timer1");
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->isActive());
  release("Play");
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 200);
  // A second of sound leaves the device, then the timer ticks.
  device.advanceMs(1000);
  auto* nnow = window.findChild<QLabel*>("NNow");
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return nnow->text().toStdString() == audio::timerText(5); }, 2000))
      << nnow->text().toStdString();
  // Play Loop while the timer runs keeps it running at its own interval.
  release("PlayLoop");
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 197);
  release("StopPlay");
  EXPECT_FALSE(timer->isActive());
}

// Closing stops play before the prompts: after Cancel neither the sound nor Timer1 runs on.
TEST_F(TransportTest, CloseCancelledLeavesNoSoundAndNoTimer) {
  platform::MemorySettings settings;
  window.setCloseHandler([&] { return shell::requestExit(state, services, settings); });
  release("Play");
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
    release("Play");
    EXPECT_EQ(rate->currentText().toStdString(), "8000") << typed;
    release("StopPlay");
  }
}

}  // namespace
}  // namespace kelvora::ui

namespace kelvora::ui {
namespace {

// The layout scales with the window: one factor from its size, aspect kept, centred.
struct WindowSize {
  int width, height;
};
void PrintTo(const WindowSize& s, std::ostream* os) {
  *os << s.width << "x" << s.height;
}

class ScaledWindowTest : public ScopeWindowTest, public ::testing::WithParamInterface<WindowSize> {
 protected:
  ScaledWindowTest() {
    window.resize(GetParam().width, GetParam().height);
    QApplication::processEvents();
    factor = fitFactor(window.centralWidget()->size(), {kDesignWidthTwips, kDesignHeightTwips});
  }
  double factor = 0;
};

TEST_P(ScaledWindowTest, ControlsSitAtTheirTwipsScaledAndCentred) {
  ASSERT_EQ(window.size(), QSize(GetParam().width, GetParam().height));
  const QSize area = window.centralWidget()->size();
  TwipsCanvas* canvas = window.canvas();
  EXPECT_DOUBLE_EQ(canvas->pixelsPerTwip(), factor);
  // The canvas fills one dimension and is centred in the other.
  EXPECT_TRUE(canvas->width() == area.width() || canvas->height() == area.height());
  EXPECT_NEAR(canvas->x(), (area.width() - canvas->width()) / 2, 1);
  EXPECT_NEAR(canvas->y(), (area.height() - canvas->height()) / 2, 1);
  EXPECT_EQ(find("Frame4")->geometry(), toPixels(TwipsRect{120, 5880, 15015, 3975}, factor));
  EXPECT_EQ(find("WinPlayVol")->geometry(), toPixels(TwipsRect{13080, 3240, 1200, 450}, factor));
  EXPECT_EQ(find("Mix")->geometry(), toPixels(TwipsRect{11280, 160, 1080, 500}, factor));
  EXPECT_EQ(find("Frame2")->size(), toPixels(TwipsRect{0, 0, 10815, 2295}, factor).size());
  EXPECT_EQ(canvas->font().pixelSize(), toPixels(kFontTwips, factor));
  EXPECT_EQ(find<QLabel>("NNow")->font().pixelSize(), toPixels(280, factor));
}

TEST_P(ScaledWindowTest, PointerPositionsOnTheScopeAreTwipsAtTheCurrentScale) {
  auto* left = find<ScopeView>("Frame2");
  const int lower = left->height() * 3 / 4;
  drag(left, QPoint(toPixels(5000, factor), lower), QPoint(toPixels(7000, factor), lower));
  const double pixelTwips = 1 / factor;
  EXPECT_NEAR(state.sel.boxLeft, 5000, pixelTwips);
  EXPECT_NEAR(state.sel.boxWidth, 2000, 2 * pixelTwips);
  EXPECT_NEAR(find("LBox")->width(), toPixels(2000, factor), 2);
  EXPECT_NEAR(find("LBox")->x(), toPixels(5000, factor), 1);
}

TEST_P(ScaledWindowTest, PanelsDragByThePointerAndKeepTheirTwipsPlace) {
  window.showPanel("Frame6");
  auto* panel = find("Frame6");
  auto* picture = find("Image10");
  const QPoint start = panel->pos();
  const QPoint grab(40, 60), to = grab + QPoint(30, 20);
  QTest::mousePress(picture, Qt::LeftButton, {}, grab);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(picture->mapToGlobal(to)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(picture, &move);
  EXPECT_NEAR(panel->x(), start.x() + 30, 1);
  EXPECT_NEAR(panel->y(), start.y() + 20, 1);
  // Back at the design size the panel sits at the same place in twips.
  const TwipsRect r = placedRect(panel);
  window.resize(px(kDesignWidthTwips), px(kDesignHeightTwips));
  QApplication::processEvents();
  EXPECT_EQ(panel->pos(), QPoint(px(r.left), px(r.top)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScaledWindowTest,
                         ::testing::Values(WindowSize{1016, 734}, WindowSize{1600, 1000},
                                           WindowSize{1200, 1100}));

// What the window shows after a command must be what the state says, not what was there before.
TEST_F(ScopeWindowTest, StartBoxesShowTheStartActuallyDrawn) {
  auto* seconds = find<QLineEdit>("StartSec");
  seconds->setFocus();
  seconds->setText("2");
  auto* set = find<PictureButton>("SetStart");
  QTest::mousePress(set, Qt::LeftButton);
  QTest::mouseRelease(set, Qt::LeftButton);
  EXPECT_EQ(find<QLabel>("TimeLabel_0")->text(), " 0:01.995");
  EXPECT_EQ(find<QLineEdit>("StartMin")->text(), "0");
  EXPECT_EQ(seconds->text(), "1");
  EXPECT_EQ(find<QLineEdit>("StartMs")->text(), "995");
}

TEST_F(ScopeWindowTest, TypingIntoAStartBoxSurvivesARefresh) {
  auto* seconds = find<QLineEdit>("StartSec");
  seconds->setFocus();
  ASSERT_TRUE(seconds->hasFocus());
  seconds->setText("4");
  window.refresh();  // as Timer1 does while playing
  EXPECT_EQ(seconds->text(), "4");
}

int tracePixels(const QImage& image, int fromX, int centreY) {
  int n = 0;
  for (int x = fromX; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (std::abs(y - centreY) > 1 && image.pixelColor(x, y) == ScopeView::kTraceColour) ++n;
  return n;
}

TEST_F(ScopeWindowTest, LeavingTheTraceViewLeavesNoLineAtTheRightEdge) {
  auto press = [&](const char* name) {
    QTest::mousePress(find(name), Qt::LeftButton);
    QTest::mouseRelease(find(name), Qt::LeftButton);
  };
  while (state.view.spanMs > 300) press("TimeDivLeft");
  press("TimeDivRight");
  ASSERT_GT(state.view.spanMs, 300);
  const int centre = px(1200);
  for (const char* name : {"Frame2", "Frame3"}) {
    auto* view = find(name);
    const QImage image = view->grab().toImage();
    EXPECT_EQ(tracePixels(image, px(10780), centre), 0) << name;
  }
}

class CentreLineTest : public ScopeWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(CentreLineTest, CentreLineShowsOverTheTrace) {
  state.view.spanMs = GetParam();
  window.redrawScope();
  const QImage image = find("Frame2")->grab().toImage();
  int shown = 0;
  for (int x = 0; x < image.width(); ++x)
    if (image.pixelColor(x, px(1200)) == ScopeView::kCentreLineColour) ++shown;
  // A dashed line: about half its length shows, whatever lies under it.
  EXPECT_GT(shown, image.width() / 3) << "span " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Spans, CentreLineTest, ::testing::Values(10000, 1000, 300, 20));

TEST_F(MainWindowTest, HelpButtonSitsInsideTheOscilloscopeFrame) {
  auto* help = find("HelpBut");
  auto* frame = find("Frame1");
  const QRect inFrame(help->mapTo(frame, QPoint(0, 0)), help->size());
  EXPECT_TRUE(frame->rect().contains(inFrame)) << inFrame.x() << "," << inFrame.y();
  EXPECT_GE(inFrame.top(), px(120));  // below the frame's top border
}

TEST_F(MainWindowTest, EscapeClosesAFloatingPanel) {
  window.showPanel("Music");
  auto* panel = find("Music");
  ASSERT_TRUE(panel->isVisible());
  QTest::keyClick(find("SetRiteFreq"), Qt::Key_Escape);  // from a control on the panel
  EXPECT_FALSE(panel->isVisible());
  window.showPanel("Playlistframe");
  QTest::keyClick(find("Playlistframe"), Qt::Key_Escape);
  EXPECT_FALSE(find("Playlistframe")->isVisible());
}

TEST_F(ScopeWindowTest, EscapeClosesTheEditPaletteWithQuit) {
  auto* left = find<ScopeView>("Frame2");
  QWidget* palette = nullptr;
  QTimer::singleShot(0, [&] {
    palette = window.findChild<QWidget*>("EditControlBox");
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(palette->isVisible());
    QTest::keyClick(palette, Qt::Key_Escape);
  });
  QTest::mousePress(left, Qt::RightButton, {}, QPoint(left->width() / 2, 10));
  EXPECT_EQ(state.sel.editCommand, "quit");
  ASSERT_NE(palette, nullptr);
  EXPECT_FALSE(palette->isVisible());
  EXPECT_EQ(palette->size(), pxRect(0, 0, 2100, 3060).size());
}

TEST(DarkLookTest, DialogsUseTheDarkPalette) {
  applyDarkLook(*qApp);
  QMessageBox box(QMessageBox::Warning, "Kelvora", "text", QMessageBox::Ok);
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  for (QWidget* w : std::initializer_list<QWidget*>{&box, &dialog, box.button(QMessageBox::Ok)}) {
    EXPECT_LT(w->palette().color(QPalette::Window).lightness(), 80);
    EXPECT_LT(w->palette().color(QPalette::Button).lightness(), 80);
    EXPECT_GT(w->palette().color(QPalette::ButtonText).lightness(), 150);
    EXPECT_GT(w->palette().color(QPalette::WindowText).lightness(), 150);
  }
}

}  // namespace
}  // namespace kelvora::ui

namespace kelvora::ui {
namespace {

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
  release("Play");
  device.advanceMs(1000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cursor->x() > 0; }, 2000));
  release("PauseBut");  // the timer stops, so nothing but the command moves the cursor
  const int before = cursor->x();
  ASSERT_GT(before, 0);
  for (int k = 0; k < GetParam().presses; ++k) release(GetParam().button);
  EXPECT_EQ(cursor->x(), 0);
  EXPECT_EQ(window.findChild<QWidget*>("ScopeCursor_1")->x(), 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, CursorHomeTest,
                         ::testing::Values(CursorCase{"StopPlay", 1}, CursorCase{"TimeDivLeft", 1},
                                           CursorCase{"TimeDivLeft", 2},
                                           CursorCase{"CreateWaveform", 1}));

TEST_F(TransportTest, CursorMovesAgainWhenPlayResumes) {
  auto* cursor = window.findChild<QWidget*>("ScopeCursor_0");
  release("Play");
  device.advanceMs(1000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return cursor->x() > 0; }, 2000));
  release("StopPlay");
  ASSERT_EQ(cursor->x(), 0);
  release("Play");
  device.advanceMs(1400);
  EXPECT_TRUE(QTest::qWaitFor([&] { return cursor->x() > 0; }, 2000));
}

}  // namespace
}  // namespace kelvora::ui

namespace kelvora::ui {
namespace {

// Record, the RecFrame panel and a recording of clocked silence through the window.
class RecorderWindowTest : public ::testing::Test {
 protected:
  RecorderWindowTest()
      : device(platform::NullSoundDevice::Clock::Manual),
        player(device, media),
        recorder(capture, player),
        window(state, services, &player) {
    window.setRecorder(&recorder);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  template <typename T = QWidget>
  T* find(const char* name) {
    auto* w = window.findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  AppState state;
  platform::ScriptedPrompts prompts;
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
  platform::NullSoundDevice device;
  platform::NullMediaLayer media;
  platform::NullCaptureDevice capture;
  audio::Player player;
  audio::Recorder recorder;
  MainWindow window;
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
  EXPECT_EQ(window.windowTitle(), "Kelvora  | File:: untitled");
  EXPECT_TRUE(panel->isVisible());  // the panel stays open
}

// Editing as a user does it: a two-second stereo document whose words all differ, undo on, the
// Edit palette and the undo window driven with the mouse.
class EditWindowTest : public MainWindowTest {
 protected:
  using Words = std::vector<std::int16_t>;

  EditWindowTest() {
    Words data(44100 * 2 * 2);
    for (std::size_t i = 0; i < data.size(); ++i)
      data[i] = static_cast<std::int16_t>(static_cast<int>(i * 7 % 60000) - 30000);
    state.doc.pendingPath =
        dir.write("ramp.wav", testing::canonicalWav(2, 44100, 16, testing::le16(data)));
    fileio::open(state, services);
    state.undo.undoEnabled = true;
    state.undo.undoFile = dir.path("tempdata.txt").string();
    window.redrawScope();
    left = find<ScopeView>("Frame2");
    palette = find("EditControlBox");
  }
  Words store() {
    Words w(static_cast<std::size_t>(state.doc.lastWord + 1));
    for (std::size_t i = 0; i < w.size(); ++i) w[i] = state.doc.samples[i];
    return w;
  }
  // Both channels: a press low in the left view.
  int lower() const { return left->height() * 3 / 4; }
  void markBoth(int fromX, int toX) {
    if (state.sel.lBoxVisible) click(fromX);  // a press on a marked view first clears it
    QTest::mousePress(left, Qt::LeftButton, {}, QPoint(fromX, lower()));
    QMouseEvent move(QEvent::MouseMove, QPointF(toX, lower()),
                     QPointF(left->mapToGlobal(QPoint(toX, lower()))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(left, &move);
    QTest::mouseRelease(left, Qt::LeftButton, {}, QPoint(toX, lower()));
  }
  void click(int x) {
    QTest::mousePress(left, Qt::LeftButton, {}, QPoint(x, lower()));
    QTest::mouseRelease(left, Qt::LeftButton, {}, QPoint(x, lower()));
  }
  // A right press at x; `onPalette` runs once the palette shows and makes the choice.
  void rightPress(int x, const std::function<void()>& onPalette) {
    QTimer::singleShot(0, [&, onPalette] {
      EXPECT_TRUE(palette->isVisible());
      onPalette();
    });
    QTest::mousePress(left, Qt::RightButton, {}, QPoint(x, lower()));
    EXPECT_FALSE(palette->isVisible());
  }
  void choose(const char* button) {
    auto* b = palette->findChild<PictureButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    QTest::mousePress(b, Qt::LeftButton);
    QTest::mouseRelease(b, Qt::LeftButton);
  }

  testing::ScratchDir dir;
  ScopeView* left = nullptr;
  QWidget* palette = nullptr;
};

struct PaletteButton {
  const char* name;
  TwipsRect at;
  const char* tip;
  const char* word;
};

TEST_F(EditWindowTest, PaletteButtonsSitInTwoColumnsAndStoreTheirWordsOnRelease) {
  const PaletteButton buttons[] = {
      // The buttons with a key name it in their tooltips.
      {"Cut", {120, 120, 840, 450}, "Cut to buffer (Ctrl+X)", "cut"},
      {"Copy", {1080, 120, 840, 450}, "Ctrl+C", "copy"},
      {"Zoom", {120, 720, 840, 450}, "Zoom scope to here", "zoom"},
      {"PasteOver", {1080, 720, 840, 450}, "Paste Over", "paste"},
      {"Paste", {120, 1320, 840, 450}, "Paste insert (Ctrl+V)", "pasteinsert"},
      {"PasteMix", {1080, 1320, 840, 450}, "Paste Mix", "pastemix"},
      {"Silence", {120, 1920, 840, 450}, "Insert silence", "silence"},
      {"Filter", {1080, 1920, 840, 450}, "", "filter"},
      {"fadein", {120, 2520, 840, 450}, "", "fadein"},
      {"fadeout", {1080, 2520, 840, 450}, "", "fadeout"},
  };
  EXPECT_EQ(palette->windowTitle(), "Edit");
  EXPECT_EQ(palette->size(), toPixels(EditControlBox::kSize, kDesignPixelsPerTwip).size());
  EXPECT_TRUE(palette->windowFlags().testFlag(Qt::Tool));
  EXPECT_FALSE(palette->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(palette->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(palette->findChildren<PictureButton*>().size(), std::size(buttons));
  palette->show();
  for (const PaletteButton& b : buttons) {
    SCOPED_TRACE(b.name);
    auto* button = palette->findChild<PictureButton*>(b.name);
    ASSERT_NE(button, nullptr);
    const TwipsRect r = placedRect(button);
    EXPECT_EQ(std::tie(r.left, r.top, r.width, r.height),
              std::tie(b.at.left, b.at.top, b.at.width, b.at.height));
    EXPECT_EQ(button->toolTip(), b.tip);
    state.sel.editCommand.clear();
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_TRUE(button->pressedImageVisible());
    EXPECT_EQ(state.sel.editCommand, "");  // the word goes on release
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(state.sel.editCommand, b.word);
  }
  palette->close();
}

TEST_F(EditWindowTest, CutPasteInsertAndUndoThroughTheWindow) {
  const Words original = store();
  const int w = left->width();
  markBoth(w / 4, w / 2);
  ASSERT_TRUE(state.sel.lBoxVisible && state.sel.rBoxVisible);
  rightPress(w / 4, [&] { choose("Cut"); });
  EXPECT_EQ(state.sel.editCommand, "cut");

  // The region's words went to the buffer (one word more, as the buffer keeps its last index)
  // and the rest closed up behind them.
  const auto s = static_cast<std::size_t>(state.sel.selStart);
  const auto n = static_cast<std::size_t>(state.sel.selLength);
  ASSERT_GT(n, 1000u);
  ASSERT_EQ(s % 2, 0u);
  Words afterCut(original.begin(), original.begin() + s);
  afterCut.insert(afterCut.end(), original.begin() + s + n, original.end());
  EXPECT_EQ(store(), afterCut);
  EXPECT_EQ(state.copy.copyTag, "16S");
  EXPECT_EQ(state.copy.copyLength, static_cast<std::int64_t>(n));
  const Words buffer(original.begin() + s, original.begin() + s + n + 1);
  EXPECT_EQ(Words(state.copy.words.begin(), state.copy.words.begin() + n + 1), buffer);
  EXPECT_EQ(find<QLabel>("CopySize")->text(), find<QLabel>("Bufftime")->text());
  EXPECT_NE(find<QLabel>("CopySize")->text(), "0:00");
  EXPECT_EQ(find("Undo")->toolTip(), "Undo Cut");
  EXPECT_TRUE(window.windowTitle().endsWith("*"));

  // A point further on: the whole buffer goes in at its start, replacing the word there.
  markBoth(w * 3 / 4, w * 3 / 4);
  ASSERT_TRUE(state.sel.lBoxVisible);
  rightPress(w * 3 / 4, [&] { choose("Paste"); });
  EXPECT_EQ(state.sel.editCommand, "pasteinsert");
  const auto p = static_cast<std::size_t>(state.sel.selStart);
  ASSERT_GT(p, s);
  ASSERT_LT(p, afterCut.size());
  Words afterPaste(afterCut.begin(), afterCut.begin() + p);
  afterPaste.insert(afterPaste.end(), buffer.begin(), buffer.end());
  afterPaste.insert(afterPaste.end(), afterCut.begin() + p + 1, afterCut.end());
  EXPECT_EQ(store(), afterPaste);
  EXPECT_EQ(find("Undo")->toolTip(), "Undo Paste Insert");

  // Undo: the window opens with the action on its button, which undoes and closes it.
  auto* form = find("UndoForm");
  QString caption;
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(form->isVisible());
    auto* button = form->findChild<QPushButton*>("UndoBut");
    caption = button->text();
    EXPECT_TRUE(form->findChild<QCheckBox*>("EnabledCheck")->isChecked());
    QTest::mouseClick(button, Qt::LeftButton);
  });
  auto* undo = find<PictureButton>("Undo");
  QTest::mousePress(undo, Qt::LeftButton);
  QTest::mouseRelease(undo, Qt::LeftButton);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(caption, "Undo Paste Insert");
  EXPECT_EQ(store(), afterCut);
  EXPECT_EQ(state.doc.lastWord + 1, static_cast<std::int64_t>(afterCut.size()));
  EXPECT_EQ(undo->toolTip(), "Can't Undo");

  // Closing the window with nothing to undo changes nothing.
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(form->findChild<QPushButton*>("UndoBut")->text(), "Can't Undo");
    form->close();
  });
  QTest::mousePress(undo, Qt::LeftButton);
  QTest::mouseRelease(undo, Qt::LeftButton);
  EXPECT_EQ(store(), afterCut);
}

TEST_F(EditWindowTest, UndoWindowCloseBoxUndoesNothingAndTheCheckBoxTakesEffect) {
  const Words original = store();
  const int w = left->width();
  markBoth(w / 4, w / 2);
  rightPress(w / 4, [&] { choose("Silence"); });
  const Words silenced = store();
  ASSERT_EQ(state.undo.undoLabel, "Undo Silence");
  auto* form = find("UndoForm");
  auto* undo = find<PictureButton>("Undo");
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(form->findChild<QPushButton*>("UndoBut")->text(), "Undo Silence");
    form->findChild<QCheckBox*>("EnabledCheck")->setChecked(false);
    form->close();
  });
  QTest::mousePress(undo, Qt::LeftButton);
  QTest::mouseRelease(undo, Qt::LeftButton);
  EXPECT_EQ(store(), silenced);
  EXPECT_FALSE(state.undo.undoEnabled);
  EXPECT_EQ(state.undo.undoLabel, "Undo Silence");

  // Undo off: the button reads "Can't Undo" yet still undoes the action the label names.
  QTimer::singleShot(0, [&] {
    auto* button = form->findChild<QPushButton*>("UndoBut");
    EXPECT_EQ(button->text(), "Can't Undo");
    EXPECT_FALSE(form->findChild<QCheckBox*>("EnabledCheck")->isChecked());
    QTest::mouseClick(button, Qt::LeftButton);
  });
  QTest::mousePress(undo, Qt::LeftButton);
  QTest::mouseRelease(undo, Qt::LeftButton);
  EXPECT_EQ(store(), original);
  EXPECT_EQ(state.undo.undoLabel, "Can't Undo");
}

TEST_F(EditWindowTest, EscapeOrCloseGivesQuitAndChangesNothing) {
  const Words original = store();
  const int w = left->width();
  markBoth(w / 4, w / 2);
  const std::string caption = state.texts.caption;
  rightPress(w / 4, [&] { QTest::keyClick(palette, Qt::Key_Escape); });
  EXPECT_EQ(state.sel.editCommand, "quit");
  rightPress(w / 4, [&] { palette->close(); });
  EXPECT_EQ(state.sel.editCommand, "quit");
  EXPECT_EQ(store(), original);
  EXPECT_EQ(state.copy.copyLength, 0);
  EXPECT_EQ(state.undo.undoLabel, "Can't Undo");
  EXPECT_EQ(state.texts.caption, caption);
  EXPECT_FALSE(state.doc.modified);
}

TEST_F(EditWindowTest, ASecondRightPressMovesTheWaitingPaletteAndTheChoiceRunsOnce) {
  const Words original = store();
  const int w = left->width();
  markBoth(w / 4, w / 2);
  QPoint first, second;
  rightPress(w / 4, [&] {
    first = palette->pos();
    QTest::mousePress(left, Qt::RightButton, {}, QPoint(w / 2, lower()));
    EXPECT_TRUE(palette->isVisible());
    second = palette->pos();
    choose("Cut");
  });
  EXPECT_NEAR(second.x() - first.x(), w / 4, 1);
  EXPECT_EQ(second.y(), first.y());
  const auto n = static_cast<std::size_t>(state.sel.selLength);
  ASSERT_GT(n, 1000u);
  EXPECT_EQ(store().size(), original.size() - n);  // one cut, not two
}

// The edit keys run the palette's words on the marked region; Ctrl+Z opens the undo window.
TEST_F(EditWindowTest, EditKeysCopyCutPasteAndUndoTheMarkedRegion) {
  const Words original = store();
  const int w = left->width();
  markBoth(w / 4, w / 2);
  window.activateWindow();
  QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(state.copy.copyTag, "16S");
  EXPECT_EQ(store(), original);
  QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
  const auto n = static_cast<std::size_t>(state.sel.selLength);
  ASSERT_GT(n, 1000u);
  EXPECT_EQ(store().size(), original.size() - n);
  QTimer::singleShot(0, [&] {
    auto* form = find("UndoForm");
    EXPECT_TRUE(form->isVisible());
    QTest::mouseClick(form->findChild<QPushButton*>("UndoBut"), Qt::LeftButton);
  });
  QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(store(), original);
  QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);  // paste insert over the region's start
  EXPECT_EQ(store().size(), original.size() + n);
  EXPECT_EQ(state.undo.undoLabel, "Undo Paste Insert");
}

TEST_F(EditWindowTest, EditWordsAndUndoRunWithoutTheWindows) {
  const Words original = store();
  const int w = left->width();
  markBoth(w / 4, w / 2);
  window.runEditWord("cut");
  EXPECT_LT(store().size(), original.size());
  EXPECT_EQ(state.undo.undoLabel, "Undo Cut");
  window.undoLast();
  EXPECT_EQ(store(), original);
  EXPECT_EQ(find("Undo")->toolTip(), "Can't Undo");
}

}  // namespace
}  // namespace kelvora::ui
