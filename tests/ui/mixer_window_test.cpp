// The mixer as a user meets it: the Effects bar's Mix button opens the window, four tracks are
// loaded and levelled by dragging knobs (with and without Lock), Mix replaces the document, which
// then plays on the null device and saves.

#include "ui/mixer_window.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "audio/player.h"
#include "fileio/commands.h"
#include "platform/media_layer.h"
#include "platform/sound/null_sound_device.h"
#include "support/test_files.h"
#include "support/window_fixture.h"
#include "ui/layout.h"
#include "ui/main_window.h"
#include "ui/widgets.h"

namespace kelvora::ui {
namespace {

constexpr std::uint32_t kRate = 48000;  // the null device's own, so its output is the mix as is

class MixerWindowTest : public testing::PlayerWindowFixture {
 protected:
  MixerWindowTest() {
    loop.onYield = [this] {
      window.refresh();
      QApplication::processEvents();
      auto* wait = window.findChild<QWidget*>("MixWaitPanel");
      mixWaitSeen = mixWaitSeen || (wait != nullptr && wait->isVisible());
    };
  }
  QString text(const char* name, int k) { return find<QLabel>(arrayName(name, k))->text(); }
  // Presses the Effects bar's Mix button; `inside` runs while the main window waits.
  void openMixer(std::function<void()> inside) {
    QTimer::singleShot(0, std::move(inside));
    press("Mix");
  }
  // Drags a knob from where it stands to `level` on its scale.
  void dragKnob(const char* name, int k, double level) {
    auto* knob = find<QWidget>(arrayName(name, k));
    QWidget* scale = knob->parentWidget();
    const double perTwip = pixelsPerTwipOf(scale);
    // The knob's middle (60 twips into it) over level × 15 + 55 twips of the scale.
    const QPointF target(std::round((level * 15 + 55 + 60) * perTwip), 3);
    QTest::mousePress(knob, Qt::LeftButton, {}, QPoint(2, 2));
    const QPointF local = knob->mapFrom(scale, target);
    QMouseEvent move(QEvent::MouseMove, local, knob->mapToGlobal(local), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(knob, &move);
    QTest::mouseRelease(knob, Qt::LeftButton, {}, knob->mapFrom(scale, target.toPoint()));
  }
  void click(const QString& name) { QTest::mouseClick(find<QWidget>(name), Qt::LeftButton); }

  testing::ScratchDir dir;
  bool mixWaitSeen = false;
};

TEST_F(MixerWindowTest, LoadLevelMixPlayAndSave) {
  // Four tracks of 0.5, 1, 1.5 and 2 s holding 1000, 2000, 3000 and 4000 on both channels.
  std::vector<std::string> paths;
  for (int k = 0; k < 4; ++k) {
    const std::int16_t v = static_cast<std::int16_t>(1000 * (k + 1));
    const std::vector<std::int16_t> words(static_cast<std::size_t>(kRate * (k + 1)), v);
    paths.push_back(dir.write("track" + std::to_string(k + 1) + ".wav",
                              testing::canonicalWav(2, kRate, 16, testing::le16(words))));
  }
  bool inside = false;
  openMixer([&] {
    auto* mixer = find<MixerWindow>("Mixer");
    ASSERT_TRUE(mixer->isVisible());
    EXPECT_EQ(mixer->windowTitle(), "Mixer");
    EXPECT_EQ(text("Trackn", 15), "16");
    EXPECT_EQ(find<QWidget>(arrayName("SelectCheck", 3))->property("index").toInt(), 3);
    for (int k = 0; k < 4; ++k) {
      prompts.choose(paths[static_cast<std::size_t>(k)]);
      click(arrayName("LoadFile", k));
      EXPECT_EQ(text("FileName", k).toStdString(), "track" + std::to_string(k + 1) + ".wav");
      EXPECT_EQ(text("SamRate", k), "48000");
      click(arrayName("SelectCheck", k));
    }
    EXPECT_EQ(text("Leng", 3), "2");
    // Lock ticked: both knobs of track 2 to 50.
    dragKnob("LMixSlider", 1, 50);
    EXPECT_EQ(text("LMixVal", 1), "50");
    EXPECT_EQ(text("RMixVal", 1), "50");
    // Lock off: track 3's right knob alone to 0.
    click(arrayName("ALock", 2));
    dragKnob("RMixSlider", 2, 0);
    EXPECT_EQ(text("LMixVal", 2), "100");
    EXPECT_EQ(text("RMixVal", 2), "0");
    click("Blend");
    inside = true;
  });
  ASSERT_TRUE(inside);
  EXPECT_TRUE(prompts.messages().empty());
  EXPECT_TRUE(mixWaitSeen);
  EXPECT_FALSE(find<QWidget>("MixWaitPanel")->isVisible());

  const Document& doc = state.doc;
  ASSERT_EQ(doc.audioBytes, 2 * kRate * 4);
  EXPECT_EQ(doc.sampleRate, static_cast<std::int32_t>(kRate));
  EXPECT_EQ(doc.samples[0], 1000 + 1000 + 3000 + 4000);
  EXPECT_EQ(doc.samples[1], 1000 + 1000 + 0 + 4000);
  EXPECT_EQ(doc.samples[2 * (kRate * 3 / 2)], 4000);  // track 4 alone in its last half second
  EXPECT_EQ(state.view.spanMs, 2000);
  EXPECT_EQ(find<QLabel>("Total")->text(), "0:02");

  // Play: the device sounds the mix, its left louder than its right by 9000 to 6000.
  QTest::mousePress(find<PictureButton>("Play"), Qt::LeftButton);
  QTest::mouseRelease(find<PictureButton>("Play"), Qt::LeftButton);
  EXPECT_TRUE(player.sounding());
  std::vector<float> out;
  device.advanceMs(100, &out);
  ASSERT_GT(out.size(), 200u);
  ASSERT_NE(out[100], 0.0f);
  EXPECT_NEAR(out[100] / out[101], 1.5, 0.01);
  QTest::mousePress(find<PictureButton>("StopPlay"), Qt::LeftButton);
  QTest::mouseRelease(find<PictureButton>("StopPlay"), Qt::LeftButton);

  // Save, and the file opens again as the mix.
  const std::string saved = dir.path("mix.wav").string();
  prompts.choose(saved);
  QTest::mousePress(find<PictureButton>("SaveWav"), Qt::LeftButton);
  QTest::mouseRelease(find<PictureButton>("SaveWav"), Qt::LeftButton);
  AppState reopened;
  platform::NoEventLoop quiet;
  platform::Services plain{prompts, quiet};
  reopened.doc.pendingPath = saved;
  ASSERT_EQ(fileio::open(reopened, plain).result, fileio::OpenResult::Loaded);
  EXPECT_EQ(reopened.doc.audioBytes, doc.audioBytes);
  EXPECT_EQ(reopened.doc.samples[1], 6000);
  EXPECT_EQ(reopened.doc.samples[2 * kRate * 2 - 1], 4000);

  // Closed and opened again: the tracks are kept, the controls start again.
  auto* mixer = find<MixerWindow>("Mixer");
  mixer->close();
  openMixer([&] {
    EXPECT_EQ(text("FileName", 0), "track1.wav");
    EXPECT_FALSE(find<QCheckBox>(arrayName("SelectCheck", 0))->isChecked());
    EXPECT_TRUE(find<QCheckBox>(arrayName("ALock", 2))->isChecked());
    EXPECT_EQ(text("LMixVal", 1), "100");
    mixer->close();
  });
  EXPECT_EQ(state.doc.samples[0], 9000);
}

// A second Mix in the same opening, after the main window's wait has ended, is shown too.
TEST_F(MixerWindowTest, EveryMixIsShown) {
  const std::string one = dir.write(
      "one.wav", testing::canonicalWav(2, kRate, 16,
                                       testing::le16(std::vector<std::int16_t>(2 * kRate, 100))));
  const std::string two = dir.write(
      "two.wav", testing::canonicalWav(2, kRate, 16,
                                       testing::le16(std::vector<std::int16_t>(4 * kRate, 200))));
  openMixer([&] {
    prompts.choose(one);
    click(arrayName("LoadFile", 0));
    click(arrayName("SelectCheck", 0));
    click("Blend");
  });
  EXPECT_EQ(find<QLabel>("Total")->text(), "0:01");
  ASSERT_TRUE(find<MixerWindow>("Mixer")->isVisible());
  prompts.choose(two);
  click(arrayName("LoadFile", 1));
  click(arrayName("SelectCheck", 1));
  click("Blend");
  EXPECT_EQ(state.doc.samples[0], 300);
  EXPECT_EQ(find<QLabel>("Total")->text(), "0:02");
  EXPECT_EQ(state.view.spanMs, 2000);
}

TEST_F(MixerWindowTest, RateMessageUnticksTheNeverLoadedRow) {
  const std::string path =
      dir.write("t.wav", testing::canonicalWav(2, kRate, 16, testing::le16({5, 6, 7, 8})));
  openMixer([&] {
    prompts.choose(path);
    click(arrayName("LoadFile", 0));
    click(arrayName("SelectCheck", 0));
    click(arrayName("SelectCheck", 4));
    click("Blend");
    EXPECT_EQ(prompts.messages(), std::vector<std::string>{mixer::kRatesDiffer});
    EXPECT_FALSE(find<QCheckBox>(arrayName("SelectCheck", 4))->isChecked());
    click("Blend");
  });
  EXPECT_EQ(prompts.messages().size(), 1u);
  EXPECT_EQ(state.doc.audioBytes, 8);
  EXPECT_EQ(state.doc.samples[3], 8);
}

}  // namespace
}  // namespace kelvora::ui
