#include "ui/spectrum_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <algorithm>
#include <optional>

#include "analysis/report.h"
#include "analysis/samples.h"
#include "core/wait_panel.h"
#include "platform/paced_yield.h"
#include "ui/scope_view.h"
#include "ui/spectrum_plot.h"

namespace kelvora::ui {

namespace {

// The window's parts, in twips.
constexpr TwipsRect kWindowCaption{120, 120, 900, 300};
constexpr TwipsRect kWindowBox{1020, 90, 2100, 330};
constexpr TwipsRect kSizeCaption{3300, 120, 1100, 300};
constexpr TwipsRect kSizeBox{4400, 90, 1400, 330};
constexpr TwipsRect kLogBox{6000, 90, 3400, 330};
constexpr TwipsRect kPlot{120, 540, 9360, 3900};
constexpr TwipsRect kWaterfall{120, 4560, 9360, 1500};
constexpr TwipsRect kFigures{120, 6180, 9360, 2100};

// Rows of the waterfall of a region: one per slice of the region, at most this many.
constexpr int kWaterfallRows = 96;
constexpr int kWaterfallColumns = 624;

const char* const kWindowTexts[] = {"Hann", "Blackman-Harris", "Flat-top"};
constexpr analysis::Window kWindows[] = {analysis::Window::Hann, analysis::Window::BlackmanHarris,
                                         analysis::Window::FlatTop};

}  // namespace

const QColor& SpectrumForm::channelColour(int ch) {
  static const QColor kColours[] = {ScopeView::kTraceColour, QColor(255, 200, 90)};
  return kColours[ch == 0 ? 0 : 1];
}

SpectrumForm::SpectrumForm(AppState& state, platform::EventLoop& loop, QWidget* parent)
    : ToolWindow(kSize, Qt::Tool | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint, parent),
      state_(state),
      loop_(loop) {
  setObjectName("SpectrumForm");
  setWindowTitle("Spectrum");
  setStyleSheet(
      "QWidget#SpectrumForm { background: black; } QLabel, QCheckBox { color: #c8d4e0; }");
  TwipsCanvas* c = canvas();
  addLabel(c, nullptr, "Window:", kWindowCaption);
  windowBox_ = new QComboBox(c);
  windowBox_->setObjectName("SpectrumWindow");
  for (const char* text : kWindowTexts) windowBox_->addItem(text);
  windowBox_->setToolTip("The window each segment is weighted with");
  place(windowBox_, kWindowBox);
  addLabel(c, nullptr, "FFT size:", kSizeCaption);
  sizeBox_ = new QComboBox(c);
  sizeBox_->setObjectName("SpectrumSize");
  for (std::size_t n = analysis::kMinFftSize; n <= analysis::kMaxFftSize; n *= 2)
    sizeBox_->addItem(QString::number(n), static_cast<qulonglong>(n));
  sizeBox_->setCurrentText(QString::number(analysis::kDefaultFftSize));
  sizeBox_->setToolTip("Points of each transform; segments overlap by half and are averaged");
  place(sizeBox_, kSizeBox);
  logBox_ = new QCheckBox("Log frequency axis", c);
  logBox_->setObjectName("SpectrumLogAxis");
  logBox_->setChecked(true);
  place(logBox_, kLogBox);
  plot_ = new SpectrumPlot(c);
  place(plot_, kPlot);
  waterfall_ = new WaterfallStrip(c);
  waterfall_->setToolTip("Waterfall: time runs down");
  place(waterfall_, kWaterfall);
  figuresLabel_ = addLabel(c, "SpectrumFigures", "", kFigures);
  figuresLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  figuresLabel_->setWordWrap(true);
  figuresLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  liveFrames_.resize(2 * analysis::kMaxFftSize);
  liveTimer_.setInterval(1000 / kLiveUpdatesPerSecond);
  connect(&liveTimer_, &QTimer::timeout, this, &SpectrumForm::liveTick);

  connect(windowBox_, &QComboBox::currentIndexChanged, this, [this] { analyse(); });
  connect(sizeBox_, &QComboBox::currentIndexChanged, this, [this] { analyse(); });
  connect(logBox_, &QCheckBox::toggled, this, [this] { analyse(); });
}

std::size_t SpectrumForm::fftSize() const {
  return static_cast<std::size_t>(sizeBox_->currentData().toULongLong());
}

analysis::Window SpectrumForm::window() const {
  return kWindows[std::clamp(windowBox_->currentIndex(), 0, 2)];
}

bool SpectrumForm::logAxis() const {
  return logBox_->isChecked();
}

const QImage& SpectrumForm::waterfall() const {
  return waterfall_->image();
}

void SpectrumForm::open() {
  show();
  raise();
  activateWindow();
  analyse();
}

void SpectrumForm::analyse() {
  if (analysing_) {
    again_ = true;
    return;
  }
  analysing_ = true;
  do {
    again_ = false;
    // Inside another command's wait the panel is already up; that command takes it down. Taking
    // it down here yields too, and a request served then is taken up by the next pass.
    std::optional<WaitPanelGuard> busy;
    if (!state_.waitPanelVisible) busy.emplace(state_, [this] { loop_.yield(); });
    analyseOnce();
  } while (again_);
  analysing_ = false;
}

void SpectrumForm::analyseOnce() {
  const analysis::Samples samples = analysis::scopeRegion(state_);
  const std::size_t n = fftSize();
  platform::PacedYield pace(loop_);
  figures_ = analysis::measure(analyser_, samples,
                               {.fftSize = n, .window = window(), .between = [&pace] { pace(); }},
                               &spectrum_);
  redrawPlot();

  // The waterfall: one row per slice of the region, the segment around the slice's middle (kept
  // within the region, so that no row starts with a step from silence).
  const auto span = static_cast<std::int64_t>(n);
  const std::int64_t rows =
      std::clamp<std::int64_t>(samples.frames / (span / 4), 1, kWaterfallRows);
  waterfall_->reset(static_cast<int>(rows), kWaterfallColumns);
  for (std::int64_t r = 0; r < rows; ++r) {
    analysis::Samples slice = samples;
    const std::int64_t middle = samples.frames * (2 * r + 1) / (2 * rows);
    slice.frames = std::clamp(middle + span / 2, std::min(span, samples.frames), samples.frames);
    waterfall_->setRow(static_cast<int>(r), analyser_.latest(slice, n, window()), logAxis());
  }

  QString text = QString::fromStdString(analysis::toText(figures_));
  text.replace(QChar('\n'), QString("<br>"));
  QString legend;
  for (std::size_t ch = 0; ch < spectrum_.power.size(); ++ch)
    legend += QString("<span style='color:%1'>&#9632; %2</span> ")
                  .arg(channelColour(static_cast<int>(ch)).name(),
                       QString::fromStdString(analysis::channelName(
                           static_cast<int>(ch), static_cast<int>(spectrum_.power.size()))));
  figuresLabel_->setText(legend + "<br>" + text);
}

const analysis::Spectrum& SpectrumForm::showLatest(const float* interleaved, int channels,
                                                   std::int64_t frames, double rate) {
  const analysis::Spectrum& live = analyser_.latest(
      analysis::floatFrames(interleaved, channels, frames, rate), fftSize(), window());
  plot_->setSpectrum(&live, logAxis());
  if (waterfall_->image().height() != kWaterfallRows)
    waterfall_->reset(kWaterfallRows, kWaterfallColumns);
  waterfall_->setRow(-1, live, logAxis());
  return live;
}

void SpectrumForm::setLiveSource(LiveSource source) {
  source_ = std::move(source);
  if (isVisible() && source_.latestFrames) liveTimer_.start();
}

void SpectrumForm::showEvent(QShowEvent* event) {
  ToolWindow::showEvent(event);
  if (source_.latestFrames) liveTimer_.start();
}

void SpectrumForm::hideEvent(QHideEvent* event) {
  liveTimer_.stop();
  live_ = false;
  ToolWindow::hideEvent(event);
}

void SpectrumForm::liveTick() {
  const bool playing = source_.playing && source_.playing();
  if (!playing) {
    if (live_) {
      live_ = false;
      analyse();  // back to the region
    }
    return;
  }
  const std::size_t n = fftSize();
  const std::size_t got = source_.latestFrames(liveFrames_.data(), n);
  live_ = true;
  showLatest(liveFrames_.data(), 2, static_cast<std::int64_t>(std::min(got, n)),
             source_.rate ? source_.rate() : 44100);
}

void SpectrumForm::redrawPlot() {
  plot_->setSpectrum(&spectrum_, logAxis());
}

}  // namespace kelvora::ui
