#pragma once
// The "Music Notes" panel `Music`: the note table as clickable labels, the chosen note, and the
// two buttons that put its frequency into a generator frequency box.

#include <functional>

#include "generator/settings.h"
#include "ui/widgets.h"

namespace kelvora::ui {

// `setFrequency(side, text)` puts `text` into FreqDisplay(side).
void buildNotePanel(FloatingPanel* panel, generator::Fields& fields,
                    const std::function<void(int side, const QString& text)>& setFrequency);

}  // namespace kelvora::ui
