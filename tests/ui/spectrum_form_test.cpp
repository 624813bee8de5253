// The spectrum window as a user meets it: opened by F3 and by the scope's menu, analysing the
// marked region or else the visible span, its choices re-analysing, the waterfall of a sweep, and
// the live spectrum following the latest frames.

#include "ui/spectrum_form.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "generator/create.h"
#include "support/window_fixture.h"
#include "ui/main_window.h"
#include "ui/spectrum_plot.h"

namespace kelvora::ui {
namespace {

double peakHz(const analysis::Spectrum& s, int ch) {
  const auto& p = s.power[static_cast<std::size_t>(ch)];
  return static_cast<double>(std::max_element(p.begin() + 1, p.end()) - p.begin()) * s.binHz();
}

class SpectrumFormTest : public testing::MainWindowFixture {
 protected:
  // A 16-bit stereo document of two seconds: `first` Hz for one second, then `second` Hz.
  void loadTwoTones(double first, double second) {
    Document& doc = state.doc;
    doc.channels = 2;
    doc.bitsPerSample = 16;
    doc.sampleRate = 44100;
    doc.lengthSeconds = 2;
    const std::int64_t frames = 2 * 44100;
    doc.samples.dimension(frames * 4);
    doc.lastWord = doc.audioBytes = frames * 4;
    for (std::int64_t i = 0; i < frames; ++i) {
      const double hz = i < 44100 ? first : second;
      const auto v = static_cast<std::int16_t>(std::lround(
          16000 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 44100)));
      doc.samples[static_cast<std::size_t>(2 * i)] = v;
      doc.samples[static_cast<std::size_t>(2 * i + 1)] = v;
    }
    state.view.viewStart = 0;
    state.view.spanMs = 2000;
    window.redrawScope();
  }

  SpectrumForm* form() { return window.findChild<SpectrumForm*>("SpectrumForm"); }
};

TEST_F(SpectrumFormTest, F3OpensItOverTheVisibleSpan) {
  loadTwoTones(1000, 1000);
  ASSERT_NE(form(), nullptr);
  EXPECT_FALSE(form()->isVisible());
  QTest::keyClick(&window, Qt::Key_F3);
  ASSERT_TRUE(form()->isVisible());
  EXPECT_NEAR(form()->figures().channels[0].frequencyHz.value_or(0), 1000, 0.01);
  EXPECT_NEAR(peakHz(form()->spectrum(), 1), 1000, form()->spectrum().binHz());
  const auto* figures = form()->findChild<QLabel*>("SpectrumFigures");
  ASSERT_NE(figures, nullptr);
  EXPECT_TRUE(figures->text().contains("frequency 1000.00 Hz")) << figures->text().toStdString();
  // Escape closes it, as every floating window.
  QTest::keyClick(form(), Qt::Key_Escape);
  EXPECT_FALSE(form()->isVisible());
}

TEST_F(SpectrumFormTest, TheMarkedRegionRatherThanTheSpan) {
  loadTwoTones(1000, 3000);
  state.sel.lBoxVisible = state.sel.rBoxVisible = true;
  state.sel.selStart = 2 * 55125;  // 1.25 s, in words
  state.sel.selLength = 2 * 22050;
  window.showSpectrum();
  EXPECT_NEAR(form()->figures().channels[0].frequencyHz.value_or(0), 3000, 0.01);
  // Nothing marked: the whole span, both tones at the same level.
  state.sel.lBoxVisible = state.sel.rBoxVisible = false;
  form()->analyse();
  const double hz = form()->figures().channels[0].frequencyHz.value_or(0);
  EXPECT_TRUE(std::abs(hz - 1000) < 0.5 || std::abs(hz - 3000) < 0.5) << hz;
}

TEST_F(SpectrumFormTest, TheScopeMenuOpensIt) {
  loadTwoTones(440, 440);
  auto* frame = window.findChild<QWidget*>("Frame2")->parentWidget();
  bool chosen = false;
  QTimer::singleShot(0, [&] {
    // The menu is up by the time its own event loop runs this.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Spectrum Analyser");
    menu->actions()[0]->trigger();
    menu->close();
    chosen = true;
  });
  emit frame->customContextMenuRequested(QPoint(10, 10));
  EXPECT_TRUE(chosen);
  ASSERT_TRUE(form()->isVisible());
  EXPECT_NEAR(form()->figures().channels[0].frequencyHz.value_or(0), 440, 0.01);
  // A right press on a channel view is the Edit palette's: no menu there.
  for (const char* view : {"Frame2", "Frame3"})
    EXPECT_EQ(window.findChild<QWidget*>(view)->contextMenuPolicy(), Qt::PreventContextMenu);
}

// Measuring runs as a long command does: the wait panel is up at every yield but the one after
// it is taken down (the user's input held off), and an analysis asked for in that last yield (a
// timer served there) is a pass of its own, on what is marked then.
TEST_F(SpectrumFormTest, MeasuringHoldsOffInputAndAnAnalysisAskedMeanwhileFollows) {
  loadTwoTones(1000, 3000);
  window.showSpectrum();
  int yieldsWithoutPanel = 0;
  const std::function<void()> serve = loop.onYield;
  loop.onYield = [&] {
    serve();
    if (state.waitPanelVisible) return;
    if (++yieldsWithoutPanel == 1) {
      state.sel.selStart = 2 * 55125;  // 1.25 s, in words: 3000 Hz
      state.sel.selLength = 2 * 22050;
      form()->analyse();
      EXPECT_NEAR(form()->figures().channels[0].frequencyHz.value_or(0), 1000, 0.01)
          << "an analysis inside another";
    }
  };
  state.sel.lBoxVisible = state.sel.rBoxVisible = true;
  state.sel.selStart = 0;
  state.sel.selLength = 2 * 44100;  // the first second: 1000 Hz
  form()->analyse();
  loop.onYield = serve;
  EXPECT_EQ(yieldsWithoutPanel, 2);  // each pass's last
  EXPECT_FALSE(state.waitPanelVisible);
  EXPECT_NEAR(form()->figures().channels[0].frequencyHz.value_or(0), 3000, 0.01);
}

TEST_F(SpectrumFormTest, ItsChoicesAnalyseAgain) {
  loadTwoTones(1000, 1000);
  window.showSpectrum();
  EXPECT_EQ(form()->spectrum().fftSize, 8192u);
  form()->findChild<QComboBox*>("SpectrumSize")->setCurrentText("1024");
  EXPECT_EQ(form()->spectrum().fftSize, 1024u);
  EXPECT_EQ(form()->spectrum().bins(), 513u);
  form()->findChild<QComboBox*>("SpectrumWindow")->setCurrentText("Flat-top");
  EXPECT_EQ(form()->window(), analysis::Window::FlatTop);
  auto* log = form()->findChild<QCheckBox*>("SpectrumLogAxis");
  ASSERT_TRUE(log->isChecked());
  log->setChecked(false);
  EXPECT_FALSE(form()->logAxis());
  EXPECT_NEAR(form()->figures().channels[0].frequencyHz.value_or(0), 1000, 0.01);
}

TEST_F(SpectrumFormTest, TheWaterfallOfASweepRunsDownAndAcross) {
  generator::Settings sweep;
  sweep.formatBox[0] = sweep.formatBox[1] = "SWEEP";
  sweep.freqDisplay = {"200", "200", "8000", "8000"};
  sweep.duration = "3";
  generator::Fields fields;
  platform::Random random;
  ASSERT_EQ(generator::create(state, services, sweep, fields, random),
            generator::CreateResult::Created);
  window.redrawScope();
  window.showSpectrum();
  const QImage& image = form()->waterfall();
  ASSERT_GT(image.height(), 10);
  // The brightest column of each row moves right as time runs down.
  auto brightest = [&](int row) {
    int best = 0, bestLevel = -1;
    for (int x = 0; x < image.width(); ++x) {
      const int level = qGray(image.pixel(x, row));
      if (level > bestLevel) {
        bestLevel = level;
        best = x;
      }
    }
    return best;
  };
  const int top = brightest(2), middle = brightest(image.height() / 2),
            bottom = brightest(image.height() - 1);
  EXPECT_LT(top, middle);
  EXPECT_LT(middle, bottom);
  const double nyquist = 22050;
  EXPECT_NEAR(xFrequency(bottom, nyquist, image.width(), true), 8000, 800);
}

TEST_F(SpectrumFormTest, TheLiveSpectrumFollowsTheLatestFrames) {
  window.showSpectrum();
  std::vector<float> block(2 * 8192);
  for (double hz : {1000.0, 2500.0, 440.0}) {
    for (std::size_t i = 0; i < block.size(); ++i)
      block[i] = static_cast<float>(
          0.5 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i / 2) / 44100));
    const analysis::Spectrum& live = form()->showLatest(block.data(), 2, 8192, 44100);
    EXPECT_NEAR(peakHz(live, 0), hz, live.binHz()) << hz;
  }
}

TEST_F(SpectrumFormTest, WhilePlayingItFollowsTheSoundHeard) {
  loadTwoTones(440, 440);
  double hz = 1000;
  bool playing = true;
  double phase = 0;
  int reads = 0;
  // The frames heard: a tone of `hz`, continuing from one read to the next.
  auto latest = [&](float* out, std::size_t frames) {
    ++reads;
    for (std::size_t i = 0; i < frames; ++i) {
      phase += 2 * std::numbers::pi * hz / 44100;
      out[2 * i] = out[2 * i + 1] = static_cast<float>(0.5 * std::sin(phase));
    }
    return frames;
  };
  form()->setLiveSource({latest, [&] { return playing; }, [] { return 44100.0; }});
  window.showSpectrum();
  auto peakFollows = [&] {
    return form()->live() &&
           std::abs(peakHz(form()->liveSpectrum(), 0) - hz) < form()->liveSpectrum().binHz();
  };
  EXPECT_TRUE(QTest::qWaitFor(peakFollows, 5000));
  hz = 2500;
  EXPECT_TRUE(QTest::qWaitFor(peakFollows, 5000));
  EXPECT_GT(reads, 1);
  // Stopped: the region again.
  playing = false;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form()->live(); }, 5000));
  EXPECT_NEAR(form()->figures().channels[0].frequencyHz.value_or(0), 440, 0.01);
}

// The window on a player whose null device the test runs as the sound card would.
class LiveSpectrumTest : public testing::PlayerWindowFixture {
 protected:
  LiveSpectrumTest() { loop.onYield = nullptr; }
};

TEST_F(LiveSpectrumTest, PlayingAToneThroughTheDeviceMovesTheStrongestBinToIt) {
  generator::Settings tone;
  tone.freqDisplay[0] = tone.freqDisplay[1] = "1000";
  tone.duration = "5";
  generator::Fields fields;
  platform::Random random;
  ASSERT_EQ(generator::create(state, services, tone, fields, random),
            generator::CreateResult::Created);
  window.redrawScope();
  auto* spectrum = window.showSpectrum();
  EXPECT_FALSE(spectrum->live());
  press("Play");
  // The device (48 kHz) plays on; the window's live view reads what it played.
  auto peakOnTheTone = [&] {
    device.advanceMs(20);
    const analysis::Spectrum& live = spectrum->liveSpectrum();
    return spectrum->live() && live.sampleRate == platform::NullSoundDevice::kDefaultRate &&
           std::abs(peakHz(live, 0) - 1000) < live.binHz() &&
           std::abs(peakHz(live, 1) - 1000) < live.binHz();
  };
  EXPECT_TRUE(QTest::qWaitFor(peakOnTheTone, 10000));
  press("StopPlay");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !spectrum->live(); }, 5000));
}

}  // namespace
}  // namespace kelvora::ui
