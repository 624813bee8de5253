/*
 * A tool window of ten picture buttons, each of which writes its command word into the shared
 * Selection's editCommand when released; closing the window writes "quit" there instead. The
 * window runs no command itself; whatever reads the Selection acts on the word. place positions
 * the window in screen coordinates, from a point given in the twips of an origin canvas.
 */
#include "ui/edit_control_box.h"

#include <QCloseEvent>

namespace kelvora::ui {

namespace {

struct ButtonRow {
  Placement at;
  const char* icon;
  const char* tip;  // a button without a tooltip of its own says its name
  const char* word;
};

// Two columns at x 120 and 1080, five rows 600 twips apart.
constexpr int kLeft = 120, kRight = 1080, kWidth = 840, kHeight = 450;
constexpr int kRow[] = {120, 720, 1320, 1920, 2520};

const ButtonRow kButtons[] = {
    {{"Cut", {kLeft, kRow[0], kWidth, kHeight}}, "cut", "Cut to buffer", "cut"},
    {{"Copy", {kRight, kRow[0], kWidth, kHeight}}, "copy", "Copy", "copy"},
    {{"Zoom", {kLeft, kRow[1], kWidth, kHeight}}, "zoom", "Zoom scope to here", "zoom"},
    {{"PasteOver", {kRight, kRow[1], kWidth, kHeight}}, "pasteover", "Paste Over", "paste"},
    {{"Paste", {kLeft, kRow[2], kWidth, kHeight}}, "pasteinsert", "Paste insert", "pasteinsert"},
    {{"PasteMix", {kRight, kRow[2], kWidth, kHeight}}, "pastemix", "Paste Mix", "pastemix"},
    {{"Silence", {kLeft, kRow[3], kWidth, kHeight}}, "silence", "Insert silence", "silence"},
    {{"Filter", {kRight, kRow[3], kWidth, kHeight}}, "filter", "Filter", "filter"},
    {{"fadein", {kLeft, kRow[4], kWidth, kHeight}}, "fadein", "Fade In", "fadein"},
    {{"fadeout", {kRight, kRow[4], kWidth, kHeight}}, "fadeout", "Fade Out", "fadeout"},
};

}  // namespace

EditControlBox::EditControlBox(Selection& sel, TwipsCanvas* origin, QWidget* parent)
    : ToolWindow(
          kSize,
          Qt::Tool | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint,
          parent),
      sel_(sel),
      origin_(origin) {
  setObjectName("EditControlBox");
  setWindowTitle("Edit");
  // The buttons take no focus, so the palette itself hears Escape.
  setFocusPolicy(Qt::StrongFocus);
  TwipsCanvas* canvas = this->canvas();
  canvas->setObjectName("EditPicture");
  canvas->setAttribute(Qt::WA_StyledBackground);
  canvas->setStyleSheet(
      "#EditPicture { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #2b3a4a, "
      "stop:1 #15202b); }");
  for (const ButtonRow& b : kButtons) {
    auto* button = addPictureButton(canvas, b.at.name, b.icon, b.tip, b.at.rect);
    // Copied into a std::string so each lambda owns its word.
    const std::string word = b.word;
    connect(button, &QAbstractButton::released, this, [this, word] { sel_.editCommand = word; });
  }
}

// Scales twips to pixels by the origin canvas's factor, then maps to global coordinates. For
// example, with 1/15 pixel per twip, left 1500 becomes 100 pixels from the canvas's left edge.
void EditControlBox::place(double left, double top) {
  const double f = origin_->pixelsPerTwip();
  move(origin_->mapToGlobal(QPointF(left * f, top * f)).toPoint());
}

// Raising, activating and focusing the window lets it receive Escape straight after it appears.
void EditControlBox::show() {
  QWidget::show();
  raise();
  activateWindow();
  setFocus();
}

void EditControlBox::hide() {
  QWidget::hide();
}

// Writes "quit" before the default close handling, so the reader of editCommand learns that the
// palette was closed.
void EditControlBox::closeEvent(QCloseEvent* event) {
  sel_.editCommand = "quit";
  QWidget::closeEvent(event);
}

}  // namespace kelvora::ui
