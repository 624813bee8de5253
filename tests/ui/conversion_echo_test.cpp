// The conversion and echo panels as a user meets them: opened from the Effects bar, options
// ticked, values typed and knobs dragged, Apply pressed and the result undone.

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "dsp/conversion.h"
#include "dsp/echo.h"
#include "support/test_files.h"
#include "support/window_fixture.h"
#include "ui/main_window.h"

namespace kelvora::ui {
namespace {

using Words = std::vector<std::int16_t>;

class PanelsTest : public testing::MainWindowFixture {
 protected:
  PanelsTest() {
    state.undo.undoEnabled = true;
    state.undo.folder = dir.path("").string();
  }
  // Near the left edge: a check box takes a click on its box or text only.
  void click(const char* name) {
    QWidget* w = find(name);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
  }
  // A 16-bit document holding exactly `words`.
  void load(const Words& words, int channels = 2) {
    Document& doc = state.doc;
    doc.bitsPerSample = 16;
    doc.channels = channels;
    doc.samples.dimension(static_cast<std::int64_t>(words.size()) - 1);
    std::copy(words.begin(), words.end(), doc.samples.begin());
    doc.lastWord = static_cast<std::int64_t>(words.size()) - 1;
    doc.audioBytes = 2 * static_cast<std::int64_t>(words.size());
    doc.lengthSeconds = 0;  // the length formulas then hold none of the audio
    window.redrawScope();
  }
  Words store() const { return Words(state.doc.samples.begin(), state.doc.samples.end()); }
  void typeEnter(const char* box, const QString& text) {
    auto* edit = find<QLineEdit>(box);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }

  testing::ScratchDir dir;
};

TEST_F(PanelsTest, ConversionOpensWithThePresentRateAndItsControls) {
  state.doc.sampleRate = 22050;
  press("Conversion");
  EXPECT_TRUE(window.panel("ConversionFrame")->isVisible());
  EXPECT_EQ(find<QLabel>("PresentRate")->text(), "22050");
  auto* rate = find<QComboBox>("ConvertRate");
  EXPECT_TRUE(rate->isEditable());
  EXPECT_EQ(rate->currentText(), "44100");
  EXPECT_EQ(rate->toolTip(), "New Rate");
  ASSERT_EQ(rate->count(), 9);
  EXPECT_EQ(rate->itemText(4), "22025");
  EXPECT_EQ(find<QCheckBox>("MonoCheck")->text(), QString::fromStdString(state.texts.convChannel));
  EXPECT_EQ(find<QLabel>("ConvBitLabel")->text(), "Convert 16 bit to 8 bit");
  // The echo panel hides the conversion panel and the other way round.
  press("EchoButt");
  EXPECT_TRUE(window.panel("EchoWin")->isVisible());
  EXPECT_FALSE(window.panel("ConversionFrame")->isVisible());
}

TEST_F(PanelsTest, OptionBoxesExcludeEachOther) {
  press("Conversion");
  click("ReverseCheck");
  click("InvertCheck");
  for (const char* name :
       {"ConvCheck", "MonoCheck", "SwapCheck", "ReverseCheck", "InvertCheck", "ConvBitsCheck"})
    EXPECT_EQ(find<QCheckBox>(name)->isChecked(), std::string(name) == "InvertCheck") << name;
  click("InvertCheck");
  EXPECT_FALSE(find<QCheckBox>("InvertCheck")->isChecked());
  EXPECT_EQ(state.conversion.ticked, std::nullopt);
}

struct OptionCase {
  const char* box;
  Words after;
  bool undoable;
};

class ConversionOptions : public PanelsTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(ConversionOptions, ApplyChangesTheDocumentAndUndoBringsItBack) {
  const OptionCase& c = GetParam();
  const Words before{1, 2, 3, 4};
  load(before);
  press("Conversion");
  click(c.box);
  click("ConvApply");
  EXPECT_EQ(store(), c.after) << c.box;
  EXPECT_TRUE(window.windowTitle().endsWith("*")) << c.box;
  EXPECT_FALSE(state.waitPanelVisible) << c.box;
  if (!c.undoable) return;
  window.undoLast();
  EXPECT_EQ(store(), before) << c.box;
}

INSTANTIATE_TEST_SUITE_P(Boxes, ConversionOptions,
                         ::testing::Values(OptionCase{"SwapCheck", {2, 1, 4, 3}, false},
                                           OptionCase{"ReverseCheck", {3, 4, 1, 2}, true},
                                           OptionCase{"InvertCheck", {-1, -2, -3, -4}, true},
                                           OptionCase{"MonoCheck", {2, 4}, true}),
                         [](const auto& info) { return std::string(info.param.box); });

TEST_F(PanelsTest, MonoAndBitOptionsRenameThemselves) {
  load({100, 300, 500, 700});
  press("Conversion");
  click("MonoCheck");
  click("ConvApply");
  EXPECT_EQ(find<QCheckBox>("MonoCheck")->text(), "Convert Mono to Stereo");
  EXPECT_EQ(find<QLabel>("Channels")->text(), "Mono");
  click("ConvBitsCheck");
  click("ConvApply");
  EXPECT_EQ(find<QLabel>("ConvBitLabel")->text(), "Convert 8 bit to 16 bit");
  EXPECT_EQ(state.doc.bitsPerSample, 8);
}

TEST_F(PanelsTest, RateFromTheBoxOrRefused) {
  load(Words(400, 1000));
  press("Conversion");
  auto* rate = find<QComboBox>("ConvertRate");
  rate->setCurrentIndex(4);  // "22025"
  click("ConvCheck");
  click("ConvApply");
  EXPECT_EQ(state.doc.sampleRate, 22025);
  EXPECT_EQ(find<QLabel>("PresentRate")->text(), "22025");

  rate->lineEdit()->selectAll();
  QTest::keyClicks(rate->lineEdit(), "fast");
  const Words before = store();
  click("ConvApply");
  EXPECT_EQ(prompts.messages().back(), dsp::kInvalidSettings);
  EXPECT_EQ(store(), before);
  EXPECT_EQ(state.doc.sampleRate, 22025);
}

TEST_F(PanelsTest, EchoBoxesTakeEnterLimitedToTheKnobsRanges) {
  press("EchoButt");
  auto* amp = find<QLineEdit>("EchoAmpVal");
  EXPECT_EQ(amp->text(), "000");
  EXPECT_EQ(amp->toolTip(), "Enter a value");
  EXPECT_EQ(find<QLineEdit>("EchoDistValue")->toolTip(), "Enter a distance");
  auto* ampKnob = find<QSlider>("EchoAmpSlider_track");
  auto* distKnob = find<QSlider>("EchoDistSlider_track");
  EXPECT_NE(find("EchoAmpControl")->findChild<QWidget*>("EchoAmpSlider"), nullptr);
  EXPECT_NE(find("EchoDistControl")->findChild<QWidget*>("EchoDistSlider"), nullptr);

  typeEnter("EchoAmpVal", "45");
  EXPECT_EQ(state.echo.echoAmp, 45);
  EXPECT_EQ(dsp::kKnobLowest - ampKnob->value(), dsp::knobTopFor(dsp::EchoKnob::Amplitude, 45));
  typeEnter("EchoAmpVal", "150");
  EXPECT_EQ(state.echo.echoAmp, 99);
  EXPECT_EQ(amp->text(), "99");
  typeEnter("EchoDistValue", "600");
  EXPECT_EQ(state.echo.echoDist, 495);
  EXPECT_EQ(dsp::kKnobLowest - distKnob->value(), dsp::kKnobHighest);
  // A typed value not confirmed with Enter is not used.
  find<QLineEdit>("EchoDistValue")->setText("7");
  EXPECT_EQ(state.echo.echoDist, 495);
}

// The knob held down and moved, as a drag does: each place shows its value in the box, the value
// is taken when the knob is let go.
TEST_F(PanelsTest, DraggingAKnobShowsAndStoresItsValue) {
  press("EchoButt");
  auto* knob = find<QSlider>("EchoAmpSlider_track");
  knob->setSliderDown(true);
  knob->setSliderPosition(600);
  knob->setSliderPosition(758);  // top 742: 100 - 742 / 15 = 50.53 %
  EXPECT_EQ(find<QLineEdit>("EchoAmpVal")->text(), "50.53333");
  EXPECT_EQ(state.echo.echoAmp, 0) << "taken only when the knob is let go";
  knob->setSliderDown(false);
  EXPECT_EQ(state.echo.echoAmp, 51);
  auto* dist = find<QSlider>("EchoDistSlider_track");
  dist->setSliderDown(true);
  dist->setSliderPosition(300);  // top 1200: 100 ft
  dist->setSliderDown(false);
  EXPECT_EQ(find<QLineEdit>("EchoDistValue")->text(), "100");
  EXPECT_EQ(state.echo.echoDist, 100);
}

TEST_F(PanelsTest, ApplyEchoesAndUndoBringsTheDocumentBack) {
  const Words before{1000, 0, 0, 0, 0, 0, 0, 0};
  load(before);
  state.doc.sampleRate = 700;  // 2 ft is a delay of one frame
  press("EchoButt");
  typeEnter("EchoAmpVal", "50");
  typeEnter("EchoDistValue", "2");
  click("EchoCross");
  EXPECT_TRUE(state.echo.echoCross);
  click("ApplyEcho");
  EXPECT_EQ(store(), (Words{1000, 0, 0, 500, 250, 0, 0, 125, 0, 0, 0, 0}));
  EXPECT_TRUE(window.windowTitle().endsWith("*"));
  window.undoLast();
  EXPECT_EQ(store(), before);
}

TEST_F(PanelsTest, EchoOfMonoAsksAndCancelLeavesIt) {
  load({1000, 0, 0, 0}, 1);
  press("EchoButt");
  prompts.answer(platform::Answer::Cancel);
  click("ApplyEcho");
  EXPECT_EQ(prompts.messages().back(), dsp::kWrongFormatQuestion);
  EXPECT_EQ(store(), (Words{1000, 0, 0, 0}));
  EXPECT_EQ(state.doc.channels, 1);
}

}  // namespace
}  // namespace kelvora::ui

namespace kelvora::ui {
namespace {

// A user presses again while a command works: the wait panel is up and the command yields so the
// window repaints. Whatever the press reaches (the panel's button, the scope's palette, a key),
// it is dropped: the first command's result stands and nothing runs inside it.
enum class Hand { LeftClick, RightPress, CtrlX };

struct SecondPress {
  const char* name;
  Hand hand;
  const char* control;  // what the hand reaches; the window for a key
};

void PrintTo(const SecondPress& p, std::ostream* os) {
  *os << p.name;
}

class PressDuringCommand : public PanelsTest, public ::testing::WithParamInterface<SecondPress> {
 protected:
  void pressAgain() {
    const SecondPress& p = GetParam();
    if (p.hand == Hand::CtrlX) {
      QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier);
      return;
    }
    QWidget* w = find(p.control);
    if (p.hand == Hand::LeftClick)
      QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(8, w->height() / 2));
    else
      QTest::mousePress(w, Qt::RightButton, {}, QPoint(w->width() / 2, 10));
  }
};

const SecondPress kSecondPresses[] = {
    {"PanelButton", Hand::LeftClick, "ConvApply"},
    {"Palette", Hand::RightPress, "Frame2"},
    {"Key", Hand::CtrlX, nullptr},
};

TEST_P(PressDuringCommand, IsDroppedAndTheFirstResultStands) {
  load({1, 2, 3, 4});
  press("Conversion");
  click("MonoCheck");
  bool pressed = false;
  bool paletteSeen = false;
  loop.onYield = [&] {
    window.refresh();
    if (state.waitPanelVisible && !pressed) {
      pressed = true;
      // Were the palette to open, its wait would hold the command: close it and note it.
      QTimer::singleShot(0, [&] {
        auto* palette = window.findChild<QWidget*>("EditControlBox");
        if (palette != nullptr && palette->isVisible()) {
          paletteSeen = true;
          palette->close();
        }
      });
      pressAgain();
    }
    QApplication::processEvents();
  };
  click("ConvApply");
  ASSERT_TRUE(pressed);
  EXPECT_FALSE(paletteSeen);
  EXPECT_EQ(store(), (Words{2, 4}));
  EXPECT_EQ(state.doc.channels, 1);
  EXPECT_EQ(window.windowTitle(), "Kelvora*");
  EXPECT_FALSE(state.waitPanelVisible);
  // Input reaches the window again once the command is over.
  click("ConvApply");
  EXPECT_EQ(state.doc.channels, 2);
}

INSTANTIATE_TEST_SUITE_P(Entries, PressDuringCommand, ::testing::ValuesIn(kSecondPresses),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvora::ui
