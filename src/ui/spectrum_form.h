#pragma once
// The spectrum window `SpectrumForm`: the magnitude spectrum in dBFS of the marked region, or of
// the span the scope shows when nothing is marked, one trace per channel; a waterfall strip under
// it (time running down); and the region's measurements under that. A window and an FFT size are
// chosen above the plot, with a log or linear frequency axis. Non-modal, Escape closes it.

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "analysis/measure.h"
#include "analysis/spectrum.h"
#include "core/app_state.h"
#include "platform/event_loop.h"
#include "ui/widgets.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace kelvora::ui {

class SpectrumPlot;
class WaterfallStrip;

class SpectrumForm : public ToolWindow {
  Q_OBJECT
 public:
  // Where the live view reads the sound being heard: `latestFrames` fills up to `frames`
  // interleaved stereo frames, the newest last, and returns how many it wrote; `playing` says
  // whether anything is being heard; `rate` is the rate the frames play at.
  struct LiveSource {
    std::function<std::size_t(float* interleavedStereo, std::size_t frames)> latestFrames;
    std::function<bool()> playing;
    std::function<double()> rate;
  };
  // Live updates a second while the window is shown and the source plays.
  static constexpr int kLiveUpdatesPerSecond = 25;

  static constexpr TwipsRect kSize{0, 0, 9600, 8400};
  // The channels' colours: the scope's trace for the left, a lighter one for the right.
  static const QColor& channelColour(int ch);

  // A long region is measured as any long command runs: the wait panel up (the user's input held
  // off) and `loop` served between blocks.
  SpectrumForm(AppState& state, platform::EventLoop& loop, QWidget* parent);

  // Shows the window over its owner and analyses what the scope points at.
  void open();
  // Analyses the marked region, or the visible span: spectrum, waterfall and measurements. Asked
  // again while it works (by a timer served meanwhile), it analyses once more when it is done.
  void analyse();
  // One live update from the latest interleaved frames being heard: the spectrum of the last
  // FFT-size frames, and one new row on the waterfall. Allocates nothing once the size is set.
  const analysis::Spectrum& showLatest(const float* interleaved, int channels, std::int64_t frames,
                                       double rate);

  // While the window is shown and `source` plays, the spectrum and the waterfall follow the latest
  // frames heard; when it stops, the window shows the region again.
  void setLiveSource(LiveSource source);
  bool live() const { return live_; }
  // The spectrum of the latest frames the live view drew.
  const analysis::Spectrum& liveSpectrum() const { return analyser_.latestSpectrum(); }

  const analysis::Spectrum& spectrum() const { return spectrum_; }
  const analysis::Figures& figures() const { return figures_; }
  std::size_t fftSize() const;
  analysis::Window window() const;
  bool logAxis() const;
  // The waterfall's picture: one row per slice of time, the first at the top.
  const QImage& waterfall() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void redrawPlot();
  void liveTick();

  void analyseOnce();

  AppState& state_;
  platform::EventLoop& loop_;
  bool analysing_ = false;
  bool again_ = false;
  analysis::SpectrumAnalyser analyser_;
  analysis::Spectrum spectrum_;
  analysis::Figures figures_;
  QComboBox* windowBox_ = nullptr;
  QComboBox* sizeBox_ = nullptr;
  QCheckBox* logBox_ = nullptr;
  SpectrumPlot* plot_ = nullptr;
  WaterfallStrip* waterfall_ = nullptr;
  QLabel* figuresLabel_ = nullptr;
  LiveSource source_;
  QTimer liveTimer_;
  std::vector<float> liveFrames_;  // made once: a tick allocates nothing
  bool live_ = false;
};

}  // namespace kelvora::ui
