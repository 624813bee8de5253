// The amplitude, stretch and cipher panels as a user meets them: opened from the Effects bar,
// their controls found by name, and the document changed (and for amplitude, undone) by them.

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "document/extent.h"
#include "fileio/commands.h"
#include "shell/startup.h"
#include "support/memory_settings.h"
#include "support/test_files.h"
#include "support/window_fixture.h"
#include "ui/main_window.h"
#include "ui/widgets.h"

namespace kelvora::ui {
namespace {

struct NoAssociation final : platform::FileAssociation {
  void writePlaylistAssociation() override {}
};

using Words = std::vector<std::int16_t>;

// A one-second 16-bit stereo WAV at 8000 Hz, every word different, undo on.
class ProcessingPanelsTest : public testing::MainWindowFixture {
 protected:
  ProcessingPanelsTest() {
    for (std::size_t i = 0; i < original.size(); ++i)
      original[i] = static_cast<std::int16_t>(static_cast<int>(i * 13 % 40000) - 20000);
    state.doc.pendingPath =
        dir.write("ramp.wav", testing::canonicalWav(2, 8000, 16, testing::le16(original)));
    EXPECT_EQ(fileio::open(state, services), fileio::OpenResult::Loaded);
    // Undo is switched on after the open, so the test's first undo step is the first processing
    // action.
    state.undo.undoEnabled = true;
    state.undo.folder = dir.path("").string();
    window.redrawScope();
  }
  // Buttons are found as QAbstractButton, so both push buttons and the Equalize and AmpLock
  // toggles can be clicked.
  void click(const char* name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
  Words audio() const {
    // Only the first 16000 words, the length of the written ramp, are compared.
    return Words(state.doc.samples.begin(), state.doc.samples.begin() + original.size());
  }

  testing::ScratchDir dir;
  Words original = Words(8000 * 2);
};

TEST_F(ProcessingPanelsTest, AmplitudeApplyChangesTheLevelsAndUndoRestoresThem) {
  press("AmplitudeButt");
  ASSERT_TRUE(find("AmpWin")->isVisible());
  find<LevelSlider>("LevelSlider_0")->setMyvalue("100");
  find<LevelSlider>("LevelSlider_1")->setMyvalue("0");
  click("AmpApply");
  const Words changed = audio();
  for (std::size_t i = 0; i < changed.size(); i += 2) {
    // LevelSlider_0 at 100 doubles the left words and LevelSlider_1 at 0 silences the right ones
    // (50 is the sliders' start value, see LockLeftRightMovesTheOtherSlider). Results are held to
    // ±32760. For example, word 0 is -20000, doubles to -40000 and is stored as -32760.
    ASSERT_EQ(changed[i], std::clamp(2 * original[i], -32760, 32760)) << i;
    ASSERT_EQ(changed[i + 1], 0) << i;
  }
  EXPECT_TRUE(window.windowTitle().endsWith("*"));
  EXPECT_EQ(find("Undo")->toolTip(), "Undo Amplification");

  // The click is queued before press("Undo"), so it runs once the undo window is up, inside that
  // call. Clicking before the press would find no UndoForm to act on.
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(find("UndoForm")->findChild<QPushButton*>("UndoBut"), Qt::LeftButton);
  });
  press("Undo");
  EXPECT_EQ(audio(), original);
}

// A new user: no settings at all. Start-up turns undo on and the undo window's box is ticked;
// two actions are undone one after the other through the window, redone with the button under
// the Undo button and with Ctrl+Y, and the captions name the next step each way.
TEST_F(ProcessingPanelsTest, UndoIsOnWithNoSettingsAndStepsGoBackAndForth) {
  platform::MemorySettings none;
  NoAssociation association;
  // Undo is forced off first, so the assertion that follows proves that startUp, given empty
  // settings, turned it on.
  state.undo.undoEnabled = false;
  shell::startUp(state, services, none, association, "");
  ASSERT_TRUE(state.undo.undoEnabled);
  // This reopens the ramp the fixture's constructor wrote.
  state.doc.pendingPath = dir.path("ramp.wav").string();
  ASSERT_EQ(fileio::open(state, services), fileio::OpenResult::Loaded);
  window.redrawScope();

  press("AmplitudeButt");
  find<LevelSlider>("LevelSlider_0")->setMyvalue("100");
  find<LevelSlider>("LevelSlider_1")->setMyvalue("100");
  click("AmpApply");
  const Words once = audio();
  // A second apply at 100 doubles the levels again. Clamping makes the result differ from the
  // first, which the next assertion requires.
  click("AmpApply");
  const Words twice = audio();
  ASSERT_NE(once, original);
  ASSERT_NE(twice, once);

  // Opens the undo window, notes its captions and box, and presses `button`.
  QString undoCaption;
  QString redoCaption;
  bool ticked = false;
  // The captions and the box are read before the button is pressed, so each check below describes
  // the state before that step. At the RedoBut visit, nothing is left to undo yet.
  const auto visit = [&](const char* button) {
    QTimer::singleShot(0, [&, button] {
      auto* form = find("UndoForm");
      undoCaption = form->findChild<QPushButton*>("UndoBut")->text();
      redoCaption = form->findChild<QPushButton*>("RedoBut")->text();
      ticked = form->findChild<QCheckBox*>("EnabledCheck")->isChecked();
      QTest::mouseClick(form->findChild<QPushButton*>(button), Qt::LeftButton);
    });
    press("Undo");
  };
  visit("UndoBut");
  EXPECT_TRUE(ticked);
  EXPECT_EQ(undoCaption, "Undo Amplification");
  EXPECT_EQ(redoCaption, "Can't Redo");
  EXPECT_EQ(audio(), once);
  EXPECT_EQ(find("Undo")->toolTip(), "Undo Amplification");
  visit("UndoBut");
  EXPECT_EQ(redoCaption, "Redo Amplification");
  EXPECT_EQ(audio(), original);
  EXPECT_EQ(find("Undo")->toolTip(), "Can't Undo");
  visit("RedoBut");
  EXPECT_EQ(undoCaption, "Can't Undo");
  EXPECT_EQ(redoCaption, "Redo Amplification");
  EXPECT_EQ(audio(), once);
  // Ctrl+Y redoes the second amplification. Ctrl+Shift+Z then finds no further step and leaves the
  // words as they were.
  QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(audio(), twice);
  QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(audio(), twice);  // nothing left to redo
  EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(ProcessingPanelsTest, AmplitudeEqualizeReachesFullScale) {
  press("AmplitudeButt");
  click("Equalize");
  click("AmpApply");
  int peak = 0;
  // The abs is taken on an int, so a word of -32768 could not overflow.
  for (const std::int16_t w : audio()) peak = std::max(peak, std::abs(int{w}));
  EXPECT_EQ(peak, 32760);
}

TEST_F(ProcessingPanelsTest, LockLeftRightMovesTheOtherSlider) {
  auto* left = find<LevelSlider>("LevelSlider_0");
  auto* right = find<LevelSlider>("LevelSlider_1");
  left->setMyvalue("80");
  // While unlocked, moving one slider leaves the other at its start value of 50.
  EXPECT_EQ(right->myvalue(), "50");
  click("AmpLock");
  EXPECT_EQ(right->myvalue(), "80");
  right->setMyvalue("20");
  EXPECT_EQ(left->myvalue(), "20");
  // A second click on AmpLock unlocks the sliders, so the later move reaches only the left slider.
  click("AmpLock");
  left->setMyvalue("70");
  EXPECT_EQ(right->myvalue(), "20");
}

TEST_F(ProcessingPanelsTest, StretchWaitsOnItsPanelAndApplyHalvesTheDocument) {
  // The stretch panel blocks inside press("Extract"), so its slider is set and Apply clicked from
  // this queued callback.
  QTimer::singleShot(0, [&] {
    EXPECT_TRUE(find("StretchBox")->isVisible());
    find<LevelSlider>("StretchSlider")->setMyvalue("51");
    click("Applystretch");
  });
  press("Extract");
  EXPECT_FALSE(find("StretchBox")->isVisible());
  // One second of 4-byte stereo frames is 32000 bytes. Stretching at 51 keeps half, 16000 bytes,
  // which is 0.5 s.
  EXPECT_EQ(state.doc.audioBytes, 8000 * 4 / 2);
  EXPECT_EQ(document::extentSeconds(state.doc), 0.5f);
  // Frame f of the result is frame 2f of the ramp, so left word 2f equals original word 4f. Only
  // the first 3900 of the 4000 frames are checked.
  for (std::size_t f = 0; f < 3900; ++f) ASSERT_EQ(state.doc.samples[2 * f], original[4 * f]) << f;
}

TEST_F(ProcessingPanelsTest, StretchCancelLeavesTheSamples) {
  QTimer::singleShot(0, [&] {
    find<LevelSlider>("StretchSlider")->setMyvalue("51");
    // Command16 is the panel's cancel, so neither the samples nor the modified flag may change.
    click("Command16");
  });
  press("Extract");
  EXPECT_FALSE(find("StretchBox")->isVisible());
  EXPECT_EQ(audio(), original);
  EXPECT_FALSE(state.doc.modified);
}

TEST_F(ProcessingPanelsTest, CipherEncryptsAndDecryptsWithTheSameNumber) {
  press("Modulation");
  ASSERT_TRUE(find("Frame6")->isVisible());
  prompts.enter("424242");
  click("Encrypt");
  int changed = 0;
  const Words scrambled = audio();
  for (std::size_t i = 0; i < scrambled.size(); ++i) changed += scrambled[i] != original[i];
  // Encryption must change at least 15001 of the 16000 words.
  EXPECT_GT(changed, 15000);
  EXPECT_EQ(window.windowTitle(), "Kelvora  | ramp.wav*");
  prompts.enter("424242");
  click("Decrypt");
  double error = 0;
  const Words restored = audio();
  for (std::size_t i = 0; i < restored.size(); ++i) error += std::abs(restored[i] - original[i]);
  // Decrypting need not be exact: the mean absolute difference per word only has to stay under 20.
  EXPECT_LT(error / restored.size(), 20);
  EXPECT_TRUE(prompts.allAnswersUsed());
}

}  // namespace
}  // namespace kelvora::ui
