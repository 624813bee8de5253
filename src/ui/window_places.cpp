#include "ui/window_places.h"

#include <QEvent>
#include <QWidget>

namespace kelvora::ui {

WindowPlaces::WindowPlaces(QWidget* mainWindow) : QObject(mainWindow), main_(mainWindow) {}

void WindowPlaces::adopt(QWidget* window) {
  window->installEventFilter(this);
}

bool WindowPlaces::eventFilter(QObject* watched, QEvent* event) {
  auto* window = qobject_cast<QWidget*>(watched);
  // Only what the program does: a window the desktop shows again after minimising stays put.
  if (window == nullptr || !window->isWindow() || event->spontaneous()) return false;
  if (event->type() == QEvent::Show) {
    // The show event comes before the window reaches the screen, so it opens in its place.
    const auto kept = places_.constFind(window->objectName());
    if (kept != places_.constEnd()) {
      window->move(*kept);
    } else {
      const QRect over = main_->frameGeometry();
      const QSize size = window->frameGeometry().size();
      window->move(over.center() - QPoint(size.width() / 2, size.height() / 2));
    }
  } else if (event->type() == QEvent::Hide) {
    places_.insert(window->objectName(), window->pos());
  }
  return false;
}

}  // namespace kelvora::ui
