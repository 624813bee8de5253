/*
 * Fills a floating panel's body with a grid of clickable note names, a label echoing the chosen
 * note, and two buttons that turn that note into a frequency for the left or right side. Clicks
 * write straight into the shared generator fields, so a button press reads whichever note was
 * clicked last; `fields` must outlive the panel, since the click handlers keep a reference to it.
 */
#include "ui/note_panel.h"

#include <QPushButton>

#include "ui/layout.h"

namespace kelvora::ui {

void buildNotePanel(FloatingPanel* panel, generator::Fields& fields,
                    const std::function<void(int side, const QString& text)>& setFrequency) {
  QWidget* body = panel->body();
  addLabel(body, nullptr, "Select a Note Rate:", {0, 0, 2200, 240});
  auto* selected = addLabel(body, "NoteSel", "C0", {2300, 0, 900, 240});
  selected->setStyleSheet("color: #4cff8a;");
  QFont bold = selected->font();
  bold.setBold(true);
  selected->setFont(bold);
  for (int k = 0; k < generator::kNoteCount; ++k) {
    auto* note = new ClickLabel(QString::fromStdString(generator::noteName(k)), body);
    note->setObjectName(arrayName("NL", k));
    note->setProperty("index", k);
    // Notes are laid out twelve to a row: note 13 sits at x 13 % 12 × 540 = 540, y 300 + (13 / 12)
    // × 250 = 550.
    place(note, {(k % 12) * 540, 300 + (k / 12) * 250, 520, 240});
    note->setCursor(Qt::PointingHandCursor);
    QObject::connect(note, &ClickLabel::clicked, panel, [&fields, k, selected] {
      fields.selectedNote = k;
      selected->setText(QString::fromStdString(generator::noteName(k)));
    });
  }
  const std::pair<const char*, const char*> buttons[] = {{"SetLeftFreq", "Set Left Freq."},
                                                         {"SetRiteFreq", "Set Right Freq."}};
  const TwipsRect r = placedRect(panel);
  for (int side = 0; side < 2; ++side) {
    // The buttons are placed from the panel's placed height, 120 twips above its bottom edge.
    auto* b = addButton(panel, buttons[side].first, buttons[side].second,
                        {120 + side * 1500, r.height - 375 - 120, 1400, 375});
    QObject::connect(b, &QPushButton::clicked, panel, [&fields, side, setFrequency] {
      setFrequency(side, QString::fromStdString(generator::setFrequencyFromNote(fields, side)));
    });
  }
}

}  // namespace kelvora::ui
