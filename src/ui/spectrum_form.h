#pragma once
// The spectrum window `SpectrumForm`: the magnitude spectrum in dBFS of the marked region, or of
// the span the scope shows when nothing is marked, one trace per channel; a waterfall strip under
// it (time running down); and the region's measurements under that. A window and an FFT size are
// chosen above the plot, with a log or linear frequency axis. Non-modal, Escape closes it.

#include <QImage>
#include <QWidget>
#include <vector>

#include "analysis/measure.h"
#include "analysis/spectrum.h"
#include "core/app_state.h"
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
  static constexpr TwipsRect kSize{0, 0, 9600, 8400};
  // The channels' colours: the scope's trace for the left, a lighter one for the right.
  static const QColor& channelColour(int ch);

  SpectrumForm(const AppState& state, QWidget* parent);

  // Shows the window over its owner and analyses what the scope points at.
  void open();
  // Analyses the marked region, or the visible span: spectrum, waterfall and measurements.
  void analyse();
  // One live update from the latest interleaved frames being heard: the spectrum of the last
  // FFT-size frames, and one new row on the waterfall. Allocates nothing once the size is set.
  const analysis::Spectrum& showLatest(const float* interleaved, int channels, std::int64_t frames,
                                       double rate);

  const analysis::Spectrum& spectrum() const { return spectrum_; }
  const analysis::Figures& figures() const { return figures_; }
  std::size_t fftSize() const;
  analysis::Window window() const;
  bool logAxis() const;
  // The waterfall's picture: one row per slice of time, the first at the top.
  const QImage& waterfall() const;

 private:
  void redrawPlot();

  const AppState& state_;
  analysis::SpectrumAnalyser analyser_;
  analysis::Spectrum spectrum_;
  analysis::Figures figures_;
  QComboBox* windowBox_ = nullptr;
  QComboBox* sizeBox_ = nullptr;
  QCheckBox* logBox_ = nullptr;
  SpectrumPlot* plot_ = nullptr;
  WaterfallStrip* waterfall_ = nullptr;
  QLabel* figuresLabel_ = nullptr;
};

}  // namespace kelvora::ui
