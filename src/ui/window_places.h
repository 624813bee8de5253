#pragma once
// Where the main window's floating windows open: over the main window, centred on it the first
// time, and where the user left it after that, also when the window was destroyed by its close
// box and made again (the place is kept by the window's objectName).

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QString>

class QWidget;

namespace kelvora::ui {

class WindowPlaces : public QObject {
  Q_OBJECT
 public:
  explicit WindowPlaces(QWidget* mainWindow);
  // From its next showing on, `window` opens in its place; each hiding keeps where it was.
  void adopt(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* main_;
  QHash<QString, QPoint> places_;
};

}  // namespace kelvora::ui
