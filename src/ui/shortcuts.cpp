#include "ui/shortcuts.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QShortcut>

namespace kelvora::ui {

namespace {

// The keys users expect, each running its button's command. `button` is the control clicked;
// without one, `word` says what runs.
struct ShortcutRow {
  QKeySequence::StandardKey standard;
  Qt::Key key;
  const char* button;
  const char* word;
};

const ShortcutRow kShortcuts[] = {
    {QKeySequence::Open, Qt::Key_unknown, "OpenFile", nullptr},
    {QKeySequence::Save, Qt::Key_unknown, "SaveWav", nullptr},
    {QKeySequence::UnknownKey, Qt::Key_Space, nullptr, "playstop"},
    {QKeySequence::HelpContents, Qt::Key_F1, "HelpBut", nullptr},
    {QKeySequence::UnknownKey, Qt::Key_F3, nullptr, "spectrum"},
    {QKeySequence::Undo, Qt::Key_unknown, nullptr, "undo"},
    {QKeySequence::Copy, Qt::Key_unknown, nullptr, "copy"},
    {QKeySequence::Cut, Qt::Key_unknown, nullptr, "cut"},
    {QKeySequence::Paste, Qt::Key_unknown, nullptr, "pasteinsert"},
};

// Redo has two keys on every desktop, as users of other editors expect.
const char* const kRedoKeys[] = {"Ctrl+Shift+Z", "Ctrl+Y"};

// The buttons whose tooltips name their key; the Edit palette's are there once it has them.
const std::pair<const char*, const char*> kTooltipKeys[] = {
    {"OpenFile", "Ctrl+O"}, {"SaveWav", "Ctrl+S"}, {"Play", "Space"},
    {"StopPlay", "Space"},  {"Undo", "Ctrl+Z"},    {"HelpBut", "F1"},
    {"Copy", "Ctrl+C"},     {"Cut", "Ctrl+X"},     {"Paste", "Ctrl+V"},
};

}  // namespace

void clickButton(QWidget* control) {
  if (auto* button = qobject_cast<QAbstractButton*>(control);
      button != nullptr && button->isEnabled())
    button->click();
}

void addShortcuts(QWidget* window, const std::function<QWidget*(const char* name)>& control,
                  const std::function<void(const std::string& word)>& runWord) {
  for (const ShortcutRow& row : kShortcuts) {
    // F1, F3 and Space have no standard binding on every desktop; the others follow the desktop's.
    const QKeySequence key =
        row.key != Qt::Key_unknown ? QKeySequence(row.key) : QKeySequence(row.standard);
    auto* shortcut = new QShortcut(key, window);
    const std::string word = row.word != nullptr ? row.word : "";
    const char* button = row.button;
    QObject::connect(shortcut, &QShortcut::activated, window, [control, runWord, button, word] {
      if (button != nullptr) {
        clickButton(control(button));
      } else {
        runWord(word);
      }
    });
  }
  for (const char* keys : kRedoKeys) {
    auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), window);
    QObject::connect(shortcut, &QShortcut::activated, window, [runWord] { runWord("redo"); });
  }
  // Open for editing has no button: the key is its only way in.
  auto* openForEditing = new QShortcut(QKeySequence("Ctrl+Shift+O"), window);
  QObject::connect(openForEditing, &QShortcut::activated, window,
                   [runWord] { runWord("openforediting"); });
  for (const auto& [name, key] : kTooltipKeys) {
    if (QWidget* w = control(name))
      w->setToolTip(w->toolTip().isEmpty() ? QString(key)
                                           : QString("%1 (%2)").arg(w->toolTip(), key));
  }
}

}  // namespace kelvora::ui
