#pragma once
// The floating panels over the main window: one table of names and places, the table of panels
// each opening button hides, and showing by name. What a panel holds is built in its own file
// (note_panel.cpp, playlist_panel.cpp, ...), on the panel's body.

#include <QMap>
#include <QString>

#include "ui/widgets.h"

namespace kelvora::ui {

class Panels {
 public:
  // Makes every panel, hidden, on `canvas`.
  explicit Panels(QWidget* canvas);

  FloatingPanel* operator[](const QString& name) const { return panels_.value(name); }
  // Shows a panel as its opening button does, hiding the panels that button hides; the panel
  // takes the keyboard, so Escape closes it.
  void show(const QString& name);

 private:
  QMap<QString, FloatingPanel*> panels_;
};

}  // namespace kelvora::ui
