#include "ui/input_gate.h"

#include <QApplication>
#include <QEvent>

namespace kelvora::ui {

InputGate::InputGate(std::function<bool()> busy, QObject* parent)
    : QObject(parent), busy_(std::move(busy)) {
  QCoreApplication::instance()->installEventFilter(this);
}

InputGate::~InputGate() {
  if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool InputGate::isUserInput(const QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    // Closing a window asks to save and may exit: it waits for the command to end.
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

bool InputGate::eventFilter(QObject* watched, QEvent* event) {
  // A message box the command shows takes its answer; the toolkit keeps input from the windows
  // behind it.
  if (event != nullptr && busy_ && isUserInput(*event) && busy_() &&
      QApplication::activeModalWidget() == nullptr) {
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kelvora::ui
