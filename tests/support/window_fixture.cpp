/*
 * Drives a shown window the way a user's input would, through QTest and sent events. showWindow
 * records the root that find searches. showMainWindow also sets the loop's yield callback, so
 * commands that yield keep the window repainted.
 */
#include "support/window_fixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace kelvora::testing {

void WindowFixture::showWindow(QWidget& root) {
  root_ = &root;
  root.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&root));
}

void WindowFixture::showMainWindow(ui::MainWindow& window) {
  // The callback is set before the window is shown, so even yields during showing refresh it.
  // waitPanelSeen only ever turns true.
  loop.onYield = [this, &window] {
    window.refresh();
    QApplication::processEvents();
    auto* wait = window.findChild<QWidget*>("WaitPanel");
    waitPanelSeen = waitPanelSeen || (wait != nullptr && wait->isVisible());
  };
  showWindow(window);
}

void WindowFixture::press(const QString& name) {
  QWidget* w = find(name);
  // find has already failed the test for a missing control; returning avoids sending events to
  // null.
  if (w == nullptr) return;
  QTest::mousePress(w, Qt::LeftButton);
  QTest::mouseRelease(w, Qt::LeftButton);
}

void WindowFixture::drag(QWidget* w, QPoint from, QPoint to, Qt::MouseButton button) {
  QTest::mousePress(w, button, {}, from);
  // A move event is sent by hand with `button` among the held buttons, as the window expects
  // during a drag; its own button is NoButton, as for any move.
  QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(w->mapToGlobal(to)), Qt::NoButton,
                   button, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  QTest::mouseRelease(w, button, {}, to);
}

}  // namespace kelvora::testing
