#pragma once
// The main window's keys: each runs its button's command, or a word the window runs, and the
// buttons' tooltips name their keys.

#include <QWidget>
#include <functional>
#include <string>

namespace kelvora::ui {

// Adds the keys to `window`. `control(name)` finds one of its buttons by objectName (null if
// there is none); `runWord(word)` runs what a key without a button of its own does: "playstop",
// "undo", "redo", "spectrum" (F3), or an Edit palette word ("copy", "cut", "pasteinsert").
void addShortcuts(QWidget* window, const std::function<QWidget*(const char* name)>& control,
                  const std::function<void(const std::string& word)>& runWord);

// Clicks `control` as the user would when it is a button and enabled.
void clickButton(QWidget* control);

}  // namespace kelvora::ui
