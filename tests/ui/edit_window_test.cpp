// Editing as a user does it: a region marked on the scope, the Edit palette and the undo window
// driven with the mouse, and the edit keys.

#include "ui/edit_control_box.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <tuple>
#include <vector>

#include "fileio/commands.h"
#include "support/test_files.h"
#include "support/window_fixture.h"
#include "ui/layout.h"
#include "ui/main_window.h"
#include "ui/scope_view.h"

namespace kelvora::ui {
namespace {

// Editing as a user does it: a two-second stereo document whose words all differ, undo on, the
// Edit palette and the undo window driven with the mouse.
class EditWindowTest : public testing::MainWindowFixture {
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
    state.undo.folder = dir.path("").string();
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
    drag(left, QPoint(fromX, lower()), QPoint(toX, lower()));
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
      // The buttons with a key name it in their tooltips; those without a tooltip of their own
      // say their name.
      {"Cut", {120, 120, 840, 450}, "Cut to buffer (Ctrl+X)", "cut"},
      {"Copy", {1080, 120, 840, 450}, "Copy (Ctrl+C)", "copy"},
      {"Zoom", {120, 720, 840, 450}, "Zoom scope to here", "zoom"},
      {"PasteOver", {1080, 720, 840, 450}, "Paste Over", "paste"},
      {"Paste", {120, 1320, 840, 450}, "Paste insert (Ctrl+V)", "pasteinsert"},
      {"PasteMix", {1080, 1320, 840, 450}, "Paste Mix", "pastemix"},
      {"Silence", {120, 1920, 840, 450}, "Insert silence", "silence"},
      {"Filter", {1080, 1920, 840, 450}, "Filter", "filter"},
      {"fadein", {120, 2520, 840, 450}, "Fade In", "fadein"},
      {"fadeout", {1080, 2520, 840, 450}, "Fade Out", "fadeout"},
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
  EXPECT_EQ(state.copy.copyTag, CopyTag::Stereo16);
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
  // The cut before it is the next step to undo.
  EXPECT_EQ(undo->toolTip(), "Undo Cut");

  // Closing the window with its close box undoes nothing.
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(form->findChild<QPushButton*>("UndoBut")->text(), "Undo Cut");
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
  EXPECT_EQ(state.copy.copyTag, CopyTag::Stereo16);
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
