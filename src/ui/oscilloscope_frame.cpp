/*
 * Builds the oscilloscope group box from fixed layout tables in twips and wires its controls to
 * scope commands. The navigation buttons, scroll buttons and slider drags each run their command
 * through commands_.runScope and then emit viewChanged. Presses and drags on the two channel views
 * begin, clear or extend a selection, and a right press is passed out as handOffRequested.
 * showScope runs the other way, copying a computed ScopeFrame and Selection into the labels,
 * views, slider and time boxes. Controls are found again by object name, so the names set in build
 * must match the ones looked up later.
 */
#include "ui/oscilloscope_frame.h"

#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <algorithm>

#include "core/numeric.h"
#include "scope/navigation.h"
#include "scope/render.h"
#include "ui/layout.h"
#include "ui/scope_view.h"
#include "ui/widgets.h"

namespace kelvora::ui {

namespace {

// The tops of the two views, in twips of the frame; each view's amplitude and zero labels are
// placed relative to these.
constexpr int kLeftViewTop = 240;
constexpr int kRightViewTop = 2600;
constexpr int kNavX = 11900;  // navigation controls at the right of the views

struct ButtonRow {
  Placement at;
  const char* icon;
  const char* tip;
};

// Each row becomes one picture button in build; connectControls looks the buttons up again by
// these names.
const ButtonRow kButtons[] = {
    {{"TimeDivLeft", {kNavX, 500, 600, 420}}, "zoomin", "Decrease Time/Div"},
    {{"TimeDivRight", {kNavX + 700, 500, 600, 420}}, "zoomout", "Increase Time/Div"},
    {{"ScaleUp", {kNavX + 1500, 500, 600, 420}}, "scaleup", "Increase Vertical Scale"},
    {{"ScaleDown", {kNavX + 2200, 500, 600, 420}}, "scaledown", "Decrease Vertical Scale"},
    {{"SetStart", {kNavX + 2150, 1350, 650, 320}}, "setvalue", "Set Start"},
    {{"SetSpan", {kNavX + 2150, 2050, 650, 320}}, "setvalue", "Set Span"},
    {{"AutoScale", {kNavX, 2500, 2800, 420}}, "autoscale", "Auto set the scope display"},
    {{"ScrollButton_0", {600, 5260, 420, 280}}, "back", "Scroll Back"},
    {{"ScrollButton_1", {9915, 5260, 420, 280}}, "forward", "Scroll Forward"},
};

struct LabelRow {
  Placement at;
  const char* text;
};

// Rows with a null name are plain captions. ZeroRight, BuffStartTime, Bufftime and CopySize are
// found again by name and rewritten by showScope or setCopySize.
const LabelRow kLabels[] = {
    {{"ZeroLeft", {11000, kLeftViewTop + 1080, 900, 240}}, "0 Left"},
    {{"ZeroRight", {11000, kRightViewTop + 1080, 900, 240}}, "0 Right"},
    {{nullptr, {kNavX, 240, 1400, 240}}, "Time/Div"},
    {{nullptr, {kNavX + 1500, 240, 1100, 240}}, "Vertical"},
    {{nullptr, {kNavX, 1100, 3000, 240}}, "Scope Start Time"},
    {{nullptr, {kNavX, 1800, 3000, 240}}, "Scope Span"},
    {{nullptr, {kNavX, 3100, 3000, 240}}, "Buffer Start Time (MN:SEC.MS)"},
    {{"BuffStartTime", {kNavX, 3340, 3000, 240}}, ""},
    {{nullptr, {kNavX, 3700, 3000, 240}}, "Buffer Size (MN:SEC.MS)"},
    {{"Bufftime", {kNavX, 3940, 3000, 240}}, ""},
    {{nullptr, {kNavX, 4300, 3000, 240}}, "CopyBuffer (MN:SEC.MS)"},
    {{"CopySize", {kNavX, 4540, 3000, 240}}, "0:00"},
};

// The three boxes of "Scope Start Time" (prefix Start) and "Scope Span" (prefix Span).
struct TimeBoxRow {
  const char* prefix;
  int top;
};
// Each prefix is joined with each part to give box names such as StartMin or SpanMs; timeBox
// rebuilds the same names to read the boxes.
const TimeBoxRow kTimeBoxes[] = {{"Start", 1360}, {"Span", 2060}};
const char* const kTimeParts[] = {"Min", "Sec", "Ms"};

// The starting captions for the six labels beside each view, top to bottom; showScope overwrites
// them from the frame's ampLabels.
const char* const kAmpTexts[] = {" 30K", " 20K", " 10K", "- 10K", "- 20K", "- 30K"};
// The left offsets of the six time labels under the views, added to the views' own left of 120.
const int kTimeLabelX[] = {0, 1800, 3960, 6120, 8280, 10320};

// Finds a time box by joining prefix and part, for example Span and Sec give SpanSec.
QLineEdit* timeBox(QWidget* f, const char* prefix, const char* part) {
  return f->findChild<QLineEdit*>(QString::fromLatin1(prefix) + part);
}

}  // namespace

OscilloscopeFrame::OscilloscopeFrame(Commands commands, QWidget* parent)
    : QGroupBox("Oscilloscope", parent), commands_(std::move(commands)) {
  setObjectName("Frame1");
  place(this, {120, 120, kFrameWidthTwips, 5655});
  // The layout comes first because connectControls finds its buttons and boxes by name.
  build();
  connectControls();
}

void OscilloscopeFrame::build() {
  leftView_ = new ScopeView("Frame2", "LBox", "ScopeCursor_0", "Left Waveform", this);
  place(leftView_, {120, kLeftViewTop, kScopeViewWidthTwips, kScopeViewHeightTwips});
  rightView_ = new ScopeView("Frame3", "RBox", "ScopeCursor_1", "Right Waveform", this);
  place(rightView_, {120, kRightViewTop, kScopeViewWidthTwips, kScopeViewHeightTwips});

  for (int view = 0; view < 2; ++view) {
    const int top = view == 0 ? kLeftViewTop : kRightViewTop;
    for (int k = 0; k < 6; ++k) {
      // There are three labels above the zero line and three below it. For example, k = 2 gives y
      // 740, and k = 3 jumps to 1420, which leaves room for the zero label at 1080.
      const int y = k < 3 ? 60 + k * 340 : 1420 + (k - 3) * 340;
      // The right view's labels get indices 6 to 11; showScope depends on this to hide them
      // together with the right view.
      addLabel(this, nullptr, kAmpTexts[k], {11000, top + y, 700, 240})
          ->setObjectName(arrayName("AmpLabel", view * 6 + k));
    }
  }
  for (int k = 0; k < 6; ++k) {
    auto* l = addLabel(this, nullptr, " 0:00.000", {120 + kTimeLabelX[k], 5020, 1100, 240});
    l->setObjectName(arrayName("TimeLabel", k));
    l->setToolTip(k == 0 ? "Starting Time MIN:SEC.MS" : "MIN:SEC.MS");
  }
  for (int k = 0; k < 11; ++k) {
    auto* tick = new QFrame(this);
    tick->setObjectName(arrayName("Tick", k));
    // Eleven tick marks at the x positions in scope::kTickX, shifted by the views' left of 120.
    place(tick, {120 + static_cast<int>(scope::kTickX[k]), 4900, 15, 120});
    tick->setStyleSheet("background: #c8d4e0;");
  }
  for (const LabelRow& l : kLabels) addLabel(this, l.at.name, l.text, l.at.rect);

  // The bar is the slider's fixed track. The button placed over it is the part that moves:
  // showScope resizes it from sliderLeft and sliderWidth, and its mouse events go through
  // eventFilter instead of the button's signals.
  auto* bar = new QFrame(this);
  bar->setObjectName("SliderBar");
  place(bar, {1080, 5300, 8775, 200});
  bar->setStyleSheet("background: #22303c; border: 1px solid #3c4a58;");
  auto* slider = new QPushButton(this);
  slider->setObjectName("ViewSlider");
  slider->setToolTip("Click and drag");
  place(slider, {1080, 5280, 8775, 240});
  viewSlider_ = slider;

  for (const ButtonRow& b : kButtons) addPictureButton(this, b.at.name, b.icon, b.tip, b.at.rect);
  for (int k = 0; k < 2; ++k)
    findChild<PictureButton*>(arrayName("ScrollButton", k))->setProperty("index", k);
  const char* tips[] = {"Minutes", "Seconds", "Milliseconds"};
  for (const TimeBoxRow& row : kTimeBoxes) {
    for (int k = 0; k < 3; ++k) {
      auto* e = new QLineEdit("0", this);
      e->setObjectName(QString::fromLatin1(row.prefix) + kTimeParts[k]);
      e->setToolTip(tips[k]);
      place(e, {kNavX + k * 700, row.top, 640, 300});
    }
  }

  // The wait panel starts hidden; setWaitPanelVisible shows it and raises it above the views.
  waitPanel_ = new QFrame(this);
  waitPanel_->setObjectName("WaitPanel");
  place(waitPanel_, {4000, 2000, 3200, 1200});
  waitPanel_->setStyleSheet("#WaitPanel { background: #1d2935; border: 2px solid #8aa4bc; }");
  auto* title = addLabel(waitPanel_, "WaitTitle", "One moment please...", {200, 150, 2800, 300});
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  addLabel(waitPanel_, "WaitText", "Working...", {200, 600, 2800, 300});
  waitPanel_->hide();

  // At the frame's top right, clear of its border.
  auto* help = addButton(this, "HelpBut", "?", {kFrameWidthTwips - 375 - 60, 180, 375, 300});
  help->setToolTip("Help");
  connect(help, &QPushButton::clicked, this, &OscilloscopeFrame::helpRequested);
}

// Maps a point from the child's pixels into the frame and divides by the frame's pixels per twip.
// The slider commands take x in this frame space, not the slider's own.
double OscilloscopeFrame::frameTwipsX(QWidget* child, QPointF local) const {
  return child->mapTo(this, local).x() / pixelsPerTwipOf(this);
}

void OscilloscopeFrame::connectControls() {
  using namespace scope;
  AppState& state = commands_.state;
  ScopeState& scope = commands_.scope;
  platform::Services& services = commands_.services;
  // Runs a command and then signals that the view has moved, so anything drawn per pixel is
  // redrawn.
  auto navigate = [this](const std::function<void()>& command) {
    commands_.runScope(command);
    emit viewChanged();
  };
  // Binds a command to a named button's released signal, routed through navigate.
  auto onRelease = [this, navigate](const char* name, const std::function<void()>& command) {
    connect(findChild<PictureButton*>(name), &QAbstractButton::released, this,
            [navigate, command] { navigate(command); });
  };
  // Zoom in below a second sends the cursors home; the view change does that for every zoom.
  onRelease("TimeDivLeft", [&state, &scope] { (void)zoomIn(state, scope); });
  onRelease("TimeDivRight", [&state, &scope] { zoomOut(state, scope); });
  onRelease("ScaleUp", [&state, &scope] { scaleUp(state, scope); });
  onRelease("ScaleDown", [&state, &scope] { scaleDown(state, scope); });
  onRelease("AutoScale", [&state, &scope] { autoScale(state, scope); });
  // Reads the three text boxes for a prefix at the moment the button fires, not when the
  // connection is made.
  auto boxes = [this](const char* prefix) {
    auto text = [&](const char* part) { return timeBox(this, prefix, part)->text().toStdString(); };
    return TimeBoxes{text("Min"), text("Sec"), text("Ms")};
  };
  onRelease("SetStart", [&, boxes] { setStart(state, scope, services, boxes("Start")); });
  onRelease("SetSpan", [&, boxes] { setSpan(state, scope, boxes("Span")); });
  // The scroll buttons act on press.
  connect(findChild<PictureButton*>("ScrollButton_0"), &QAbstractButton::pressed, this,
          [&, navigate] { navigate([&] { scrollBack(state, scope); }); });
  connect(findChild<PictureButton*>("ScrollButton_1"), &QAbstractButton::pressed, this,
          [&, navigate] { navigate([&] { scrollForward(state, scope); }); });
  // The slider's presses, moves and releases are handled in eventFilter below.
  viewSlider_->installEventFilter(this);

  // A right press on a channel view hands off to the Edit palette; elsewhere on the frame it
  // opens the frame's menu.
  setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu exists only for the duration of exec, which blocks until an item is chosen or the
  // menu closes; choosing the entry emits spectrumRequested.
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.setObjectName("ScopeMenu");
    QAction* spectrum = menu.addAction("Spectrum Analyser");
    spectrum->setShortcut(QKeySequence(Qt::Key_F3));
    connect(spectrum, &QAction::triggered, this, &OscilloscopeFrame::spectrumRequested);
    menu.exec(mapToGlobal(at));
  });

  for (ScopeView* v : {leftView_, rightView_}) {
    // PreventContextMenu keeps the views' right presses from reaching the frame's menu, so they
    // arrive only as pressed events.
    v->setContextMenuPolicy(Qt::PreventContextMenu);
    const View view = v == leftView_ ? View::Left : View::Right;
    // A left press starts or clears a selection at the press point, and a right press hands off.
    // Other buttons do nothing, and neither case emits viewChanged.
    connect(v, &ScopeView::pressed, this, [&, this, view](Qt::MouseButton button, QPointF t) {
      if (button == Qt::LeftButton) {
        commands_.runScope([&] { beginOrClear(state, scope, view, t.x(), t.y()); });
      } else if (button == Qt::RightButton) {
        emit handOffRequested(view, t);
      }
    });
    connect(v, &ScopeView::moved, this, [&, this, view](Qt::MouseButtons buttons, QPointF t) {
      if (!(buttons & Qt::LeftButton)) return;
      // x is clamped to the view's width, so dragging past either edge stops the selection at the
      // border; y is not passed on while extending.
      const double x = std::clamp(t.x(), 0.0, static_cast<double>(kScopeViewWidthTwips));
      commands_.runScope([&] { extend(state, scope, services, view, x); });
    });
  }
}

// Only the slider's mouse events are consumed, and each one returns true, so the button never
// receives them. A press records the grab, moves drag only while scope.sliderDragging is set, and
// a release ends the drag. Moves made with no drag in progress are still swallowed.
bool OscilloscopeFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched != viewSlider_) return QGroupBox::eventFilter(watched, event);
  scope::ScopeState& scope = commands_.scope;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* e = static_cast<QMouseEvent*>(event);
      scope::pressSlider(scope, frameTwipsX(viewSlider_, e->position()));
      return true;
    }
    case QEvent::MouseMove: {
      const auto* e = static_cast<QMouseEvent*>(event);
      if (scope.sliderDragging) {
        commands_.runScope([&] {
          scope::dragSlider(commands_.state, scope, commands_.services,
                            frameTwipsX(viewSlider_, e->position()));
        });
        emit viewChanged();
      }
      return true;
    }
    case QEvent::MouseButtonRelease:
      scope::releaseSlider(scope);
      return true;
    default:
      return QGroupBox::eventFilter(watched, event);
  }
}

void OscilloscopeFrame::setCopySize(const std::string& text) {
  findChild<QLabel*>("CopySize")->setText(QString::fromStdString(text));
}

void OscilloscopeFrame::setCursorX(double twips) {
  for (ScopeView* v : {leftView_, rightView_}) v->setCursorX(twips);
}

void OscilloscopeFrame::setWaitPanelVisible(bool visible) {
  waitPanel_->setVisible(visible);
  if (visible) waitPanel_->raise();
}

void OscilloscopeFrame::showScope(const scope::ScopeFrame& frame, const Selection& sel,
                                  bool boxes) {
  // Converts the computed segments into pixel QLines, rounding the x ends; the y ends are used
  // unchanged.
  auto lines = [](const scope::Lines& in) {
    QVector<QLine> out;
    out.reserve(scope::kLines);
    for (const auto& l : in) out.append(QLine(qRound(l.x1), l.y1, qRound(l.x2), l.y2));
    return out;
  };
  leftView_->setLines(lines(frame.left));
  rightView_->setLines(lines(frame.right));
  // When the right channel is hidden, its view, its zero label and amplitude labels 6 to 11 are
  // hidden with it.
  rightView_->setVisible(frame.rightVisible);
  findChild<QLabel*>("ZeroRight")->setVisible(frame.rightVisible);
  for (int k = 0; k < 12; ++k) {
    auto* l = findChild<QLabel*>(arrayName("AmpLabel", k));
    l->setText(QString::fromStdString(frame.ampLabels[k]));
    if (k >= 6) l->setVisible(frame.rightVisible);
  }
  for (int k = 0; k < 6; ++k)
    findChild<QLabel*>(arrayName("TimeLabel", k))
        ->setText(QString::fromStdString(frame.timeLabels[k]));
  // A box the user is typing into keeps its text while the timer refreshes the window; once a
  // command has run, or the view it shows has moved, it shows the view actually drawn.
  auto setBoxes = [this, boxes](const char* prefix, const scope::TimeBoxes& b,
                                scope::TimeBoxes& shown) {
    // changed compares the new times with the ones last written here, not with the box text, so
    // typing alone never counts as a change. For example, the user types 5 in StartSec while the
    // view is at 3 seconds. The timer sends 3 again, so changed is false, and since the box has
    // focus and boxes is false, the 5 stays. A scroll to 4 makes changed true, and the box then
    // shows 4.
    const bool changed =
        b.minutes != shown.minutes || b.seconds != shown.seconds || b.ms != shown.ms;
    const std::pair<const char*, const std::string*> parts[] = {
        {"Min", &b.minutes}, {"Sec", &b.seconds}, {"Ms", &b.ms}};
    for (const auto& [part, text] : parts) {
      auto* e = timeBox(this, prefix, part);
      if (boxes || changed || !e->hasFocus()) e->setText(QString::fromStdString(*text));
    }
    // shown is updated on every call, so the next comparison is made against what was just drawn.
    shown = b;
  };
  setBoxes("Start", frame.startBoxes, shownStart_);
  setBoxes("Span", frame.spanBoxes, shownSpan_);
  const TwipsRect slider = placedRect(viewSlider_);
  // The slider keeps its top and height, and its width is never less than 60 twips: a frame width
  // of 20 still gives 60.
  place(viewSlider_, {static_cast<int>(roundToInt64(frame.sliderLeft)), slider.top,
                      std::max(60, static_cast<int>(frame.sliderWidth)), slider.height});
  for (ScopeView* v : {leftView_, rightView_})
    v->setBox(sel.boxLeft, sel.boxWidth, v == leftView_ ? sel.lBoxVisible : sel.rBoxVisible);
  findChild<QLabel*>("BuffStartTime")->setText(QString::fromStdString(sel.buffStartTime));
  findChild<QLabel*>("Bufftime")->setText(QString::fromStdString(sel.bufftime));
}

}  // namespace kelvora::ui
