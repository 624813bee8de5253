// The main window as a user meets it: controls found by name, pressed and dragged; the panels
// that float over it, the generator's controls and the dark look of its dialogs.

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
#include <cstdlib>

#include "support/test_files.h"
#include "support/window_fixture.h"
#include "ui/layout.h"
#include "ui/look.h"

namespace kelvora::ui {
namespace {

using MainWindowTest = testing::MainWindowFixture;

// Checks start texts, tooltips, check states and the undo window's layout before any user action.
TEST_F(MainWindowTest, EveryNamedControlExistsWithItsStartText) {
  EXPECT_EQ(window.objectName(), "Form1");
  EXPECT_EQ(window.windowTitle(), "Kelvora");
  // The named controls that no other test finds by name.
  for (const char* name :
       {"HSlider11_3", "FreqDisplay_3", "FunctionBox_0", "FormatBox_0", "FormatBox_1"})
    EXPECT_NE(window.findChild<QWidget*>(name), nullptr) << name;
  // With no document loaded the times read "0:00".
  EXPECT_EQ(find<QLabel>("NNow")->text(), "0:00");
  EXPECT_EQ(find<QLabel>("Total")->text(), "0:00");
  EXPECT_EQ(find<QLabel>("Channels")->text(), "Stereo");
  EXPECT_EQ(find<QLabel>("BitRate")->text(), "16 BIT");
  EXPECT_EQ(find<QLabel>("CopySize")->text(), "0:00");
  EXPECT_EQ(find("Undo")->toolTip(), "Undo Last Action");
  EXPECT_TRUE(find<QCheckBox>("AutoTrack")->isChecked());
  // The generator boxes start at 1000 and 10, and the sample rate box at 44100.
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
  // The undo window is a separate tool window, hidden at start, sized from its twips rectangle at
  // the design scale.
  EXPECT_TRUE(undoForm->windowFlags().testFlag(Qt::Tool));
  EXPECT_FALSE(undoForm->isVisible());
  EXPECT_EQ(undoForm->size(), toPixels(TwipsRect{0, 0, 3840, 2610}, kDesignPixelsPerTwip).size());
  EXPECT_EQ(find<QLabel>("UndoLab")->text(), "Undo");
  EXPECT_TRUE(find<QLabel>("UndoLab")->font().bold());
  EXPECT_TRUE(find<QLabel>("UndoLab")->font().italic());
  EXPECT_EQ(find<QPushButton>("UndoBut")->text(), "Can't Undo");
  EXPECT_EQ(find<QPushButton>("RedoBut")->text(), "Can't Redo");
  // Redo's top lies below Undo's last pixel row (y + height − 1), so the two never overlap, and
  // they share a left edge.
  EXPECT_GT(find("RedoBut")->y(), find("UndoBut")->y() + find("UndoBut")->height() - 1);
  EXPECT_EQ(find("RedoBut")->x(), find("UndoBut")->x());
  EXPECT_EQ(find<QCheckBox>("EnabledCheck")->text(), "Enable Undo");
  EXPECT_TRUE(find<QCheckBox>("EnabledCheck")->isChecked());
  EXPECT_EQ(find<QLabel>("Label1")->text(),
            "Some Operations can't be undone. Disabling Undo wil result in faster performance.");
  // myvalue is a string, and the pan slider starts at its centre, "0".
  EXPECT_EQ(find<LevelSlider>("PanSlider1")->myvalue(), "0");
  EXPECT_FALSE(find("LBox")->isVisible());
  EXPECT_FALSE(find("WaitPanel")->isVisible());
  // Row 0 holds the headers as ordinary items, and row 1 starts the track rows with number "1".
  auto* grid = find<QTableWidget>("GridList");
  EXPECT_EQ(grid->item(0, 0)->text(), "TR#");
  EXPECT_EQ(grid->item(0, 1)->text(), "Track Name");
  EXPECT_EQ(grid->item(1, 1)->text(), "1");
  // The number column as the header makes it; the path column fills the rest of the grid.
  EXPECT_EQ(grid->columnWidth(0), px(500));
  // The two columns together fill the viewport exactly, leaving no gap.
  EXPECT_EQ(grid->columnWidth(0) + grid->columnWidth(1), grid->viewport()->width());
}

TEST_F(MainWindowTest, EveryPictureButtonSaysWhatItIs) {
  // The window's own and the Edit palette's: a button without a tooltip of its own has its name.
  for (const PictureButton* b : window.findChildren<PictureButton*>())
    EXPECT_FALSE(b->toolTip().isEmpty()) << b->objectName().toStdString();
  // Three buttons whose tooltips are checked by their exact text.
  EXPECT_EQ(find("Conversion")->toolTip(), "Conversion");
  EXPECT_EQ(find("SetStart")->toolTip(), "Set Start");
  EXPECT_EQ(find("ScrollButton_1")->toolTip(), "Scroll Forward");
}

TEST_F(MainWindowTest, ShrinksNoFurtherThanItsMinimum) {
  // A resize below the minimum is held at the minimum; the second check pins the constants to 700
  // × 500.
  window.resize(400, 300);
  EXPECT_EQ(window.size(), QSize(MainWindow::kMinimumWidth, MainWindow::kMinimumHeight));
  EXPECT_EQ(window.size(), QSize(700, 500));
}

TEST_F(MainWindowTest, FramesSitAtTheirLayoutPlaces) {
  // pxRect and px turn twips into pixels, so these are the frames' design rectangles.
  EXPECT_EQ(find("Frame1")->geometry(), pxRect(120, 120, 15015, 5655));
  EXPECT_EQ(find("Frame4")->geometry(), pxRect(120, 5880, 15015, 3975));
  EXPECT_EQ(find("Frame5")->geometry(), pxRect(120, 9960, 15015, 735));
  EXPECT_EQ(find("Mix")->x(), px(11280));
  EXPECT_EQ(find("WinPlayVol")->geometry(), pxRect(13080, 3240, 1200, 450));
}

TEST_F(MainWindowTest, PictureButtonShowsPressedImageAndRunsOnRelease) {
  auto* eraser = find<PictureButton>("Eraser");
  state.doc.lastWord = 99;
  // Pressing only shows the pressed image; the erase runs on release, where lastWord drops from 99
  // to 10.
  QTest::mousePress(eraser, Qt::LeftButton);
  EXPECT_TRUE(eraser->pressedImageVisible());
  EXPECT_EQ(state.doc.lastWord, 99);  // nothing yet
  QTest::mouseRelease(eraser, Qt::LeftButton);
  EXPECT_FALSE(eraser->pressedImageVisible());
  EXPECT_EQ(state.doc.lastWord, 10);
}

TEST_F(MainWindowTest, OpenLoadsThroughTheDialogWithTheWaitPanelShowing) {
  testing::ScratchDir dir;
  // One channel at 8000 Hz and 16 bits is 16000 bytes a second, so 8000 × 2 × 3 = 48000 bytes is
  // three seconds, shown as "0:03" and Duration "3".
  const std::string path =
      dir.write("Tone.wav", testing::canonicalWav(1, 8000, 16, testing::Bytes(8000 * 2 * 3, 1)));
  // The chosen path is what the file dialog hands back when Open asks.
  prompts.choose(path);
  press("OpenFile");
  // The wait panel was seen during the load and is hidden again once it ends.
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

// Ctrl+Shift+O imports what Open would hand to the media player: an MP3 becomes a document.
TEST_F(MainWindowTest, OpenForEditingImportsAnMp3) {
  testing::ScratchDir dir;
  const std::string path = dir.path("Song.mp3").string();
  // The MP3 is made by the ffmpeg command line, which must be installed; std::system returns 0
  // when the command succeeds. The sine lasts 2 s in stereo.
  ASSERT_EQ(
      std::system(
          ("ffmpeg -v error -y -f lavfi -i sine=d=2 -ac 2 -c:a libmp3lame '" + path + "'").c_str()),
      0);
  prompts.choose(path);
  QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  // The imported document is held as a wav, and sourceFormat records that it came from MP3 at
  // 44100 Hz.
  EXPECT_EQ(state.doc.sourceFormat, "MP3 44100 Hz");
  EXPECT_EQ(state.doc.fileKind, "wav");
  EXPECT_EQ(find<QLabel>("Channels")->text(), "Stereo");
  EXPECT_EQ(window.windowTitle().toStdString(), "Kelvora  | File:: " + path);
  // More than 44100 × 4 bytes is more than one second of 16-bit stereo at 44100 Hz.
  EXPECT_GT(state.doc.audioBytes, 44100 * 4);
}

TEST_F(MainWindowTest, PanelsOpenAndHideByTheTable) {
  // Each panel button shows its panel and hides those its table entry names: Echo hides Amplitude,
  // PlayList hides nothing, MusicNote hides Echo but keeps the playlist.
  press("AmplitudeButt");
  EXPECT_TRUE(find("AmpWin")->isVisible());
  press("EchoButt");
  EXPECT_TRUE(find("EchoWin")->isVisible());
  EXPECT_FALSE(find("AmpWin")->isVisible());
  press("PlayList");  // hides nothing
  EXPECT_TRUE(find("EchoWin")->isVisible());
  EXPECT_TRUE(find("Playlistframe")->isVisible());
  press("MusicNote");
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
  // The press grabs the picture at (40, 60); the move is built by hand so that its buttons
  // argument marks the left button as held.
  QTest::mousePress(picture, Qt::LeftButton, {}, grab);
  QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(30, 20)),
                   QPointF(picture->mapToGlobal(grab + QPoint(30, 20))), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(picture, &move);
  // The panel follows by the same offset the mouse moved, (30, 20).
  EXPECT_EQ(panel->pos(), start + QPoint(30, 20));

  QTest::mouseRelease(picture, Qt::LeftButton, {}, grab + QPoint(30, 20));
  const QPoint moved = panel->pos();
  QTest::mousePress(picture, Qt::RightButton, {}, grab);
  QMouseEvent rightMove(QEvent::MouseMove, QPointF(grab + QPoint(50, 50)),
                        QPointF(picture->mapToGlobal(grab + QPoint(50, 50))), Qt::NoButton,
                        Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(picture, &rightMove);
  // With only the right button held the move leaves the panel where it was.
  EXPECT_EQ(panel->pos(), moved);
}

TEST_F(MainWindowTest, SlidersCarryMyvalueAndRaiseOneChange) {
  auto* volume = find<LevelSlider>("HSlider11_2");
  int changes = 0, index = -1;
  QObject::connect(volume, &LevelSlider::changed, [&](int i) {
    ++changes;
    index = i;
  });
  // Setting myvalue through the Qt property system raises changed once, with the slider's index,
  // 2.
  volume->setProperty("myvalue", "37");
  EXPECT_EQ(volume->myvalue(), "37");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(index, 2);
  auto* pan = find<LevelSlider>("PanSlider1");
  pan->setMyvalue("-100");
  EXPECT_EQ(pan->myvalue(), "-100");
  // An out-of-range value is held at the nearest end, so −250 gives −100.
  pan->setMyvalue("-250");  // beyond the range: held at its end
  EXPECT_EQ(pan->myvalue(), "-100");
}

TEST_F(MainWindowTest, CloseAsksAboutChangesAndCancelKeepsTheWindow) {
  state.doc.modified = true;
  prompts.answer(platform::Answer::Cancel);
  // With a modified document, close asks first; Cancel makes close() return false and keeps the
  // window shown, while No lets it close.
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  prompts.answer(platform::Answer::No);
  EXPECT_TRUE(window.close());
}

TEST_F(MainWindowTest, CreateButtonSynthesisesFromTheControls) {
  find<QLineEdit>("Duration")->setText("2.5");
  find<QComboBox>("SampRate")->setCurrentText("22050");
  find<QComboBox>("FunctionBox_1")->setCurrentText("SQUARE");
  auto* create = find<PictureButton>("CreateWaveform");
  QTest::mousePress(create, Qt::LeftButton);
  QTest::mouseRelease(create, Qt::LeftButton);
  EXPECT_EQ(state.doc.sampleRate, 22050);
  // 2.5 s × 22050 frames × 4 bytes = 220500 bytes; Total drops the half second and shows "0:02",
  // while Duration keeps "2.5".
  EXPECT_EQ(state.doc.lastWord, 220500);  // 2.5 s, 4 bytes a frame
  EXPECT_TRUE(state.doc.modified);
  EXPECT_EQ(find<QLabel>("Total")->text(), "0:02");
  EXPECT_EQ(find<QLineEdit>("Duration")->text(), "2.5");
  EXPECT_TRUE(waitPanelSeen);

  find<QLineEdit>("FreqDisplay_0")->setText("5");  // below the range
  // The first create left the document modified, so the second asks about saving first; No lets it
  // go on to the range check.
  prompts.answer(platform::Answer::No);            // the new document is not saved first
  QTest::mousePress(create, Qt::LeftButton);
  QTest::mouseRelease(create, Qt::LeftButton);
  EXPECT_EQ(prompts.messages().back(), "Left Frequency is out of range");
}

TEST_F(MainWindowTest, NotePanelSetsAFrequencyBox) {
  window.showPanel("Music");
  // NL_57 is A4 and NL_107 is B8; clicking a note label puts its name in NoteSel.
  auto* a4 = find<ClickLabel>("NL_57");
  EXPECT_EQ(a4->text(), "A4");
  EXPECT_EQ(find<QLabel>("NL_107")->text(), "B8");
  QTest::mouseClick(a4, Qt::LeftButton);
  EXPECT_EQ(find<QLabel>("NoteSel")->text(), "A4");
  // SetRiteFreq writes the selected note's frequency, 440 for A4, into FreqDisplay_1 only, so
  // FreqDisplay_0 keeps 1000.
  QTest::mouseClick(find<QPushButton>("SetRiteFreq"), Qt::LeftButton);
  EXPECT_EQ(find<QLineEdit>("FreqDisplay_1")->text(), "440");
  EXPECT_EQ(find<QLineEdit>("FreqDisplay_0")->text(), "1000");
}

TEST_F(MainWindowTest, LockedAmplitudesMoveTogether) {
  auto* left = find<LevelSlider>("HSlider11_0");
  auto* right = find<LevelSlider>("HSlider11_1");
  left->setMyvalue("80");
  // While unlocked the right level stays at its start, 50.
  EXPECT_EQ(right->myvalue(), "50");  // not locked yet
  // Ticking LockVol copies the left level, 80, to the right; while locked a change on either side
  // moves the other.
  find<QCheckBox>("LockVol")->setChecked(true);
  EXPECT_EQ(right->myvalue(), "80");
  right->setMyvalue("20");
  EXPECT_EQ(left->myvalue(), "20");
  find<QCheckBox>("LockVol")->setChecked(false);
  // After unticking, each side moves alone.
  left->setMyvalue("70");
  EXPECT_EQ(right->myvalue(), "20");
}

TEST_F(MainWindowTest, HelpButtonSitsInsideTheOscilloscopeFrame) {
  auto* help = find("HelpBut");
  auto* frame = find("Frame1");
  // The help button's rectangle is mapped into Frame1's coordinates, so the check holds whatever
  // widgets lie between them.
  const QRect inFrame(help->mapTo(frame, QPoint(0, 0)), help->size());
  EXPECT_TRUE(frame->rect().contains(inFrame)) << inFrame.x() << "," << inFrame.y();
  // At least 120 twips down clears the frame's top border.
  EXPECT_GE(inFrame.top(), px(120));  // below the frame's top border
}

TEST_F(MainWindowTest, EscapeClosesAFloatingPanel) {
  window.showPanel("Music");
  auto* panel = find("Music");
  ASSERT_TRUE(panel->isVisible());
  // Escape from a child control closes the panel holding it, and Escape on the panel itself does
  // the same.
  QTest::keyClick(find("SetRiteFreq"), Qt::Key_Escape);  // from a control on the panel
  EXPECT_FALSE(panel->isVisible());
  window.showPanel("Playlistframe");
  QTest::keyClick(find("Playlistframe"), Qt::Key_Escape);
  EXPECT_FALSE(find("Playlistframe")->isVisible());
}

TEST(DarkLookTest, DialogsUseTheDarkPalette) {
  // The look is set on the whole application, so dialogs made afterwards take its palette.
  applyDarkLook(*qApp);
  QMessageBox box(QMessageBox::Warning, "Kelvora", "text", QMessageBox::Ok);
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  for (QWidget* w : std::initializer_list<QWidget*>{&box, &dialog, box.button(QMessageBox::Ok)}) {
    // QColor lightness runs from 0 to 255: backgrounds must stay under 80 and text above 150.
    EXPECT_LT(w->palette().color(QPalette::Window).lightness(), 80);
    EXPECT_LT(w->palette().color(QPalette::Button).lightness(), 80);
    EXPECT_GT(w->palette().color(QPalette::ButtonText).lightness(), 150);
    EXPECT_GT(w->palette().color(QPalette::WindowText).lightness(), 150);
  }
}

}  // namespace
}  // namespace kelvora::ui
