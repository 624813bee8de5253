/*
 * Builds and runs the mixer tool window: column heads, one row of controls per track laid out in
 * twips, and a hidden wait panel over them. The row widgets only mirror mixer::Controls in
 * controls_ and the shared mixer::Tracks. Toggles and knob drags write into controls_, and showRow
 * copies both models back into the widgets. visit runs the window through mixer::openMixer, and
 * blend calls mixer::mix behind the wait panel.
 */
#include "ui/mixer_window.h"

#include <QFrame>
#include <QMouseEvent>
#include <cmath>
#include <string_view>

namespace kelvora::ui {

namespace {

// Row k's top is 900 + 375·k twips, so row 3 sits at 2025; each row is 330 tall, which leaves 45
// twips between rows.
constexpr int kFirstRowTop = 900, kRowStep = 375, kRowHeight = 330;
constexpr int kKnobWidth = 120;
constexpr int kScaleLeft = 6120, kScaleWidth = 1700;
// Indexed by side, 0 left and 1 right, as are each Row's knob, value and dragging arrays.
const char* const kKnobNames[2] = {"LMixSlider", "RMixSlider"};
const char* const kValueNames[2] = {"LMixVal", "RMixVal"};
const char* const kValueUnits[2] = {"% L", "% R"};

// Columns of a row, left and width in twips.
constexpr Placement kColumns[] = {
    {"Trackn", {120, 0, 330, kRowHeight}},
    {"SelectCheck", {480, 0, 1020, kRowHeight}},
    {"LoadFile", {1530, 0, 600, kRowHeight}},
    {"FileName", {2160, 0, 2340, kRowHeight}},
    {"Leng", {4560, 0, 720, kRowHeight}},
    {"SamRate", {5340, 0, 720, kRowHeight}},
    {"Mixscale", {kScaleLeft, 0, kScaleWidth, kRowHeight}},
    {"LMixVal", {7920, 0, 420, kRowHeight}},
    {"RMixVal", {8760, 0, 420, kRowHeight}},
    {"ALock", {9480, 0, 900, kRowHeight}},
};

// Heads sit at top 600, above the first row, with the left and width of the column or columns each
// one heads.
constexpr Placement kHeads[] = {
    {"File", {2160, 600, 2340, 270}},
    {"Length", {4560, 600, 720, 270}},
    {"Rate", {5340, 600, 720, 270}},
    {"Mix Level", {kScaleLeft, 600, kScaleWidth, 270}},
    {"Lock L/R Level", {7920, 600, 2460, 270}},
};

// Looks a column up by name and moves it down to row k, replacing the zero top that kColumns
// carries; e.g. column("Leng", 2) gives {4560, 1650, 720, 330}. A name not in kColumns gives an
// all-zero rect.
TwipsRect column(const char* name, int k) {
  for (const Placement& p : kColumns)
    if (std::string_view(p.name) == name) {
      TwipsRect r = p.rect;
      r.top = kFirstRowTop + k * kRowStep;
      return r;
    }
  return {};
}

// Names a widget as element k of a control array through arrayName and stores k in its "index"
// property. It returns the widget, so each widget is made, named and placed in one line.
template <typename T>
T* named(T* w, const char* name, int k) {
  w->setObjectName(arrayName(name, k));
  w->setProperty("index", k);
  return w;
}

}  // namespace

MixerWindow::MixerWindow(Commands commands, mixer::Tracks& tracks, QWidget* parent)
    : ToolWindow(
          kSize,
          Qt::Tool | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint,
          parent),
      commands_(std::move(commands)),
      tracks_(tracks) {
  setObjectName("Mixer");
  setWindowTitle("Mixer");
  auto* title = addLabel(canvas(), "Title", "16 Track Mixer", {120, 120, 10200, 390});
  title->setAlignment(Qt::AlignCenter);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  setFontTwips(title, 280);
  for (const Placement& head : kHeads) addLabel(canvas(), nullptr, head.name, head.rect);
  // Rows are built before the wait panel, so the panel, a later child of the canvas, stacks above
  // them.
  for (int k = 0; k < mixer::kTrackCount; ++k) buildRow(k);

  auto* blend = addButton(canvas(), "Blend", "Mix", {4560, 6960 - 120, 1320, 360});
  connect(blend, &QPushButton::clicked, this, &MixerWindow::blend);

  waitPanel_ = new QFrame(canvas());
  waitPanel_->setObjectName("MixWaitPanel");
  waitPanel_->setFrameShape(QFrame::Box);
  waitPanel_->setAutoFillBackground(true);
  place(waitPanel_, {3600, 3000, 3240, 1080});
  auto* waitTitle =
      addLabel(waitPanel_, "MixWaitTitle", "One moment please...", {180, 150, 2880, 300});
  waitTitle->setFont(bold);
  addLabel(waitPanel_, "MixWaitText", "Working...", {180, 570, 2880, 300});
  waitPanel_->hide();
}

// Each checkbox writes only its own field of controls_[k]. The closing showRow sets every widget
// of the row from controls_ and tracks_, which also gives the knobs their first place.
void MixerWindow::buildRow(int k) {
  Row& row = rows_[k];
  auto* number = named(new QLabel(QString::number(k + 1), canvas()), "Trackn", k);
  place(number, column("Trackn", k));

  row.select = named(new QCheckBox("Select", canvas()), "SelectCheck", k);
  row.select->setToolTip("Check to enable mixing");
  place(row.select, column("SelectCheck", k));
  connect(row.select, &QCheckBox::toggled, this,
          [this, k](bool on) { controls_[static_cast<std::size_t>(k)].selected = on; });

  auto* load = named(new QPushButton("Load", canvas()), "LoadFile", k);
  load->setToolTip("Load a WAV file into this track");
  place(load, column("LoadFile", k));
  connect(load, &QPushButton::clicked, this, [this, k] { this->load(k); });

  row.fileName = named(new QLabel(canvas()), "FileName", k);
  place(row.fileName, column("FileName", k));
  row.length = named(new QLabel("0", canvas()), "Leng", k);
  row.length->setToolTip("Length (Seconds)");
  place(row.length, column("Leng", k));
  row.rate = named(new QLabel(canvas()), "SamRate", k);
  place(row.rate, column("SamRate", k));

  row.scale = named(new QFrame(canvas()), "Mixscale", k);
  row.scale->setFrameShape(QFrame::HLine);
  place(row.scale, column("Mixscale", k));
  for (int side = 0; side < 2; ++side) {
    // The left knob rides the upper half of the scale, the right one the lower half.
    QFrame* knob = named(new QFrame(row.scale), kKnobNames[side], k);
    knob->setFrameShape(QFrame::Panel);
    knob->setFrameShadow(QFrame::Raised);
    knob->setStyleSheet(side == 0 ? "background: #8aa4bc;" : "background: #c8a464;");
    knob->setCursor(Qt::SizeHorCursor);
    knob->installEventFilter(this);
    row.knob[side] = knob;
    const TwipsRect r = column(kValueNames[side], k);
    row.value[side] = named(new QLabel(mixer::kStartLevel, canvas()), kValueNames[side], k);
    row.value[side]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(row.value[side], r);
    // The unit label starts 45 twips right of its value: for the left side 7920 + 420 + 45 = 8385,
    // ending at 8745, just short of the right value at 8760.
    addLabel(canvas(), nullptr, kValueUnits[side], {r.left + r.width + 45, r.top, 360, r.height});
  }

  row.lock = named(new QCheckBox("Lock", canvas()), "ALock", k);
  row.lock->setToolTip("Lock L/R");
  place(row.lock, column("ALock", k));
  connect(row.lock, &QCheckBox::toggled, this,
          [this, k](bool on) { controls_[static_cast<std::size_t>(k)].locked = on; });
  showRow(k);
}

void MixerWindow::showRow(int k) {
  Row& row = rows_[k];
  const mixer::RowControls& c = controls_[static_cast<std::size_t>(k)];
  const mixer::Track& t = tracks_[k];
  row.select->setChecked(c.selected);
  row.lock->setChecked(c.locked);
  row.fileName->setText(QString::fromStdString(t.fileName()));
  row.length->setText(QString::fromStdString(t.lengthText()));
  row.rate->setText(QString::fromStdString(t.rateText()));
  const std::string* levels[2] = {&c.lMixVal, &c.rMixVal};
  for (int side = 0; side < 2; ++side) {
    row.value[side]->setText(QString::fromStdString(*levels[side]));
    // Knob places are relative to the scale: the left knob takes top 0 and the right top 165, each
    // 165 twips tall, with its left from mixer::knobLeftTwips of the level text.
    place(row.knob[side], {static_cast<int>(mixer::knobLeftTwips(*levels[side])),
                           side * kRowHeight / 2, kKnobWidth, kRowHeight / 2});
  }
}

void MixerWindow::open() {
  // Every opening starts from default controls, while tracks_ keeps its loaded files across
  // visits.
  controls_ = mixer::Controls{};
  for (int k = 0; k < mixer::kTrackCount; ++k) showRow(k);
  waitPanel_->hide();
  show();
  raise();
  activateWindow();
}

void MixerWindow::visit() {
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  // waiting_ tells blend that this call shows any mix itself. When openMixer returns Mixed, the
  // scope is drawn through commands_.run; otherwise only a refresh shows the state.
  waiting_ = true;
  const mixer::WindowOutcome result =
      mixer::openMixer(commands_.state, commands_.services, waitable_);
  waiting_ = false;
  if (result == mixer::WindowOutcome::Mixed) {
    commands_.run([] {});  // the mix is in the view: the scope is drawn again
    return;
  }
  commands_.refresh();
}

void MixerWindow::load(int k) {
  mixer::loadTrack(tracks_, k, commands_.services);
  showRow(k);
}

void MixerWindow::blend() {
  // The mix yields to the event loop; a second press meanwhile would only mix again.
  auto* button = findChild<QPushButton*>("Blend");
  button->setEnabled(false);
  waitPanel_->show();
  waitPanel_->raise();
  const mixer::MixResult result =
      mixer::mix(commands_.state, commands_.services, tracks_, controls_);
  waitPanel_->hide();
  button->setEnabled(true);
  for (int k = 0; k < mixer::kTrackCount; ++k) showRow(k);
  // A mix after the one the opening waited for shows too, rather than leave the scope stale.
  if (result == mixer::MixResult::Mixed && !waiting_)
    commands_.run([this] { mixer::showMix(commands_.state); });
}

// Installed only on the knobs. A press starts a drag and a release ends it, and a move while
// dragging sets a level. Every press, move and release on a knob is consumed; other events pass
// on.
bool MixerWindow::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
      type != QEvent::MouseMove)
    return QWidget::eventFilter(watched, event);
  for (int k = 0; k < mixer::kTrackCount; ++k) {
    Row& row = rows_[k];
    for (int side = 0; side < 2; ++side) {
      if (watched != row.knob[side]) continue;
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (type == QEvent::MouseButtonPress) row.dragging[side] = true;
      if (type == QEvent::MouseButtonRelease) row.dragging[side] = false;
      if (type != QEvent::MouseMove || !row.dragging[side]) return true;
      // The knob's middle follows the pointer: level steps of 15 twips from the scale's start.
      const double twips =
          row.knob[side]->mapTo(row.scale, mouse->position()).x() / pixelsPerTwipOf(row.scale);
      // Example: a pointer 1015 twips into the scale gives (1015 - 60 - 55) / 15 = 60 steps.
      // mixer::dragKnob decides whether that changes the row, and only then is the row shown
      // again.
      const double x = std::round((twips - kKnobWidth / 2.0 - 55) / 15);
      if (mixer::dragKnob(controls_, k, side == 0 ? mixer::Side::Left : mixer::Side::Right, x))
        showRow(k);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace kelvora::ui
