// The scope in the main window as a user meets it: a loaded document drawn, marked with the
// mouse, zoomed and scrolled; and the whole layout scaled with the window.

#include "ui/scope_view.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cmath>

#include "fileio/commands.h"
#include "support/test_files.h"
#include "support/window_fixture.h"
#include "ui/layout.h"
#include "ui/look.h"
#include "ui/main_window.h"

namespace kelvora::ui {
namespace {

// A loaded ten-second stereo document on screen.
class ScopeWindowTest : public testing::MainWindowFixture {
 protected:
  ScopeWindowTest() {
    // The document is ten seconds of 16-bit stereo at 44100 Hz, so 44100 × 4 × 10 = 1,764,000
    // bytes, or 882,000 words. Every byte is 0x10, so the trace is a level line off the centre.
    const std::string path = dir.write(
        "ten.wav", testing::canonicalWav(2, 44100, 16, testing::Bytes(44100 * 4 * 10, 0x10)));
    // fileio::open reads the file named in pendingPath. The explicit redraw makes the labels and
    // boxes reflect the loaded document before any test looks.
    state.doc.pendingPath = path;
    fileio::open(state, services);
    window.redrawScope();
  }
  testing::ScratchDir dir;
};

// The whole 10 s is in view, so the labels run from 0 to 10 s. Each press of TimeDivLeft halves
// spanMs, here from 10000 to 5000, and the span box and the last label follow.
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
  // The drag covers six tenths minus one half of the view's width, so the box is a tenth of that
  // width to within 2 px.
  EXPECT_NEAR(find("LBox")->width(), left->width() / 10, 2);

  QTest::mousePress(left, Qt::LeftButton, {}, QPoint(10, 10));  // a press on a marked view clears
  EXPECT_FALSE(find("LBox")->isVisible());
  EXPECT_FALSE(find("RBox")->isVisible());
}

// A press at y = 10 is high in the view, so only the left channel is marked, unlike the low press
// in the test above. The right press returns only once the palette closes, so the palette is
// checked and closed from a zero timer served while it is up.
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
  // An even word count keeps the start on a frame's first word, since each stereo frame is two
  // words.
  EXPECT_EQ(state.sel.selStart % 2, 0);
  // One second is 88,200 words: a tenth of the 10 s view, matching a drag of a tenth of the width.
  // The tolerance is four pixels' worth of words, since 882,000 words spread over the width.
  EXPECT_NEAR(state.sel.selLength, 44100 * 2, 2 * 44100 * 4 * 10 / left->width());
}

// With the span halved there is room to the right, so the slider can move.
TEST_F(ScopeWindowTest, ViewSliderDragsTheView) {
  auto* zoomIn = find<PictureButton>("TimeDivLeft");
  QTest::mousePress(zoomIn, Qt::LeftButton);
  QTest::mouseRelease(zoomIn, Qt::LeftButton);  // half the document in view
  auto* slider = find("ViewSlider");
  const int before = slider->x();
  // Dragging the slider by half its width must advance viewStart and move the slider. viewStart
  // stays even, so it is frame aligned.
  drag(slider, QPoint(5, 5), QPoint(5 + slider->width() / 2, 5));
  EXPECT_GT(state.view.viewStart, 0);
  EXPECT_EQ(state.view.viewStart % 2, 0);
  EXPECT_GT(slider->x(), before);
}

// What the window shows after a command must be what the state says, not what was there before.
TEST_F(ScopeWindowTest, StartBoxesShowTheStartActuallyDrawn) {
  auto* seconds = find<QLineEdit>("StartSec");
  seconds->setFocus();
  seconds->setText("2");
  auto* set = find<PictureButton>("SetStart");
  QTest::mousePress(set, Qt::LeftButton);
  QTest::mouseRelease(set, Qt::LeftButton);
  // The label and all three start boxes must agree on the start actually drawn. The typed "2" is
  // not kept.
  EXPECT_EQ(find<QLabel>("TimeLabel_0")->text(), " 0:01.995");
  EXPECT_EQ(find<QLineEdit>("StartMin")->text(), "0");
  EXPECT_EQ(seconds->text(), "1");
  EXPECT_EQ(find<QLineEdit>("StartMs")->text(), "995");
}

TEST_F(ScopeWindowTest, TypingIntoAStartBoxSurvivesARefresh) {
  auto* seconds = find<QLineEdit>("StartSec");
  seconds->setFocus();
  // The box must hold focus, because the case under test is a refresh arriving while the user is
  // editing it.
  ASSERT_TRUE(seconds->hasFocus());
  seconds->setText("4");
  window.refresh();  // as Timer1 does while playing
  EXPECT_EQ(seconds->text(), "4");
}

// Counts trace-coloured pixels from column fromX to the right edge. Rows within one pixel of
// centreY are skipped, so anything on the centre row is not counted.
int tracePixels(const QImage& image, int fromX, int centreY) {
  int n = 0;
  for (int x = fromX; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (std::abs(y - centreY) > 1 && image.pixelColor(x, y) == ScopeView::kTraceColour) ++n;
  return n;
}

TEST_F(ScopeWindowTest, LeavingTheTraceViewLeavesNoLineAtTheRightEdge) {
  while (state.view.spanMs > 300) press("TimeDivLeft");
  press("TimeDivRight");
  ASSERT_GT(state.view.spanMs, 300);
  const int centre = px(1200);
  for (const char* name : {"Frame2", "Frame3"}) {
    auto* view = find(name);
    const QImage image = view->grab().toImage();
    // From 10780 twips to the right edge, no trace pixel may show in either channel view.
    EXPECT_EQ(tracePixels(image, px(10780), centre), 0) << name;
  }
}

// The parameter is a span in milliseconds, set straight into the view state before redrawing.
class CentreLineTest : public ScopeWindowTest, public ::testing::WithParamInterface<int> {};

TEST_P(CentreLineTest, CentreLineShowsOverTheTrace) {
  state.view.spanMs = GetParam();
  window.redrawScope();
  const QImage image = find("Frame2")->grab().toImage();
  int shown = 0;
  // Counts the centre-line-coloured pixels along the centre row, at 1200 twips.
  for (int x = 0; x < image.width(); ++x)
    if (image.pixelColor(x, px(1200)) == ScopeView::kCentreLineColour) ++shown;
  // A dashed line: about half its length shows, whatever lies under it.
  EXPECT_GT(shown, image.width() / 3) << "span " << GetParam();
}

// Spans run from the whole 10 s down to 20 ms, where the trace is drawn at its most zoomed.
INSTANTIATE_TEST_SUITE_P(Spans, CentreLineTest, ::testing::Values(10000, 1000, 300, 20));
// Escape must close the palette with the same "quit" command as closing it does. The palette keeps
// its size of 2100 × 3060 twips at the design scale.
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

// The layout scales with the window: one factor from its size, aspect kept, centred.
struct WindowSize {
  int width, height;
};
// Lets gtest print each size as "W×H" in test names and failure messages.
void PrintTo(const WindowSize& s, std::ostream* os) {
  *os << s.width << "x" << s.height;
}

class ScaledWindowTest : public ScopeWindowTest, public ::testing::WithParamInterface<WindowSize> {
 protected:
  // processEvents lets the resize reach the central widget before its size is read. The expected
  // factor comes from that area against the design size in twips.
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
  // Each control's pixel rectangle is its twips rectangle converted at the same factor. Frame2 is
  // checked by size only.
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
  // The drag spans 5000 to 7000 twips on the scope at the current scale.
  drag(left, QPoint(toPixels(5000, factor), lower), QPoint(toPixels(7000, factor), lower));
  const double pixelTwips = 1 / factor;
  // The stored box is back in twips: within one pixel's worth for the left edge, and two for the
  // width, whose two ends each round.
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
  // The panel is dragged by its picture. The move carries the left button held with no new button,
  // as a real drag does.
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

}  // namespace
}  // namespace kelvora::ui
