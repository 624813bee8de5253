// Every window and panel as laid out: each control lies inside its parent, and no caption is cut,
// at the design size, at the main window's minimum and at a large size, with the font the tests
// run with.

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyleOptionButton>
#include <string>
#include <vector>

#include "audio/recorder.h"
#include "platform/sound/capture_buffer.h"
#include "support/window_fixture.h"
#include "ui/frm_about.h"
#include "ui/layout.h"
#include "ui/main_window.h"
#include "ui/prop_form.h"

namespace kelvora::ui {
namespace {

// The parts Qt lays out inside its own composite controls are Qt's; the controls are ours.
bool insideComposite(const QWidget* w, const QWidget* root) {
  for (const QWidget* p = w->parentWidget(); p != nullptr && p != root; p = p->parentWidget())
    if (qobject_cast<const QAbstractScrollArea*>(p) != nullptr ||
        qobject_cast<const QComboBox*>(p) != nullptr ||
        qobject_cast<const QAbstractSpinBox*>(p) != nullptr)
      return true;
  return false;
}

bool isControl(const QWidget* w, const QWidget* root) {
  // A window of its own is checked on its own; a control in a layout is placed by the layout.
  if (w->window() != root || w->isWindow() || insideComposite(w, root)) return false;
  const QLayout* layout = w->parentWidget()->layout();
  if (layout != nullptr && layout->indexOf(w) >= 0) return false;
  // An empty control (a selection box marking nothing) shows nothing to clip.
  if (w->geometry().isEmpty()) return false;
  return w->property("twipsRect").isValid() ||
         (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_"));
}

QString describe(const QWidget* w) {
  const QString name =
      w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
  QString text;
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
  if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
  return text.isEmpty() ? name : name + " \"" + text + "\"";
}

// The width a caption has to draw in: the button's or box's contents, or the label's.
int captionRoom(const QWidget* w) {
  if (auto* b = qobject_cast<const QPushButton*>(w)) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    return b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width();
  }
  if (auto* c = qobject_cast<const QCheckBox*>(w)) {
    QStyleOptionButton opt;
    opt.initFrom(c);
    opt.text = c->text();
    return c->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, c).width();
  }
  return qobject_cast<const QLabel*>(w)->contentsRect().width();
}

// Every fault of `root`'s layout, one line each.
std::vector<std::string> layoutFaults(const QWidget* root) {
  std::vector<std::string> faults;
  for (const QWidget* w : root->findChildren<QWidget*>()) {
    if (!isControl(w, root)) continue;
    const QWidget* parent = w->parentWidget();
    if (!parent->rect().contains(w->geometry())) {
      const QRect g = w->geometry();
      faults.push_back(QString("%1 at %2,%3 %4x%5 leaves %6 (%7x%8)")
                           .arg(describe(w))
                           .arg(g.x())
                           .arg(g.y())
                           .arg(g.width())
                           .arg(g.height())
                           .arg(describe(parent))
                           .arg(parent->width())
                           .arg(parent->height())
                           .toStdString());
    }
    QString caption;
    if (qobject_cast<const QPushButton*>(w) != nullptr || qobject_cast<const QCheckBox*>(w))
      caption = qobject_cast<const QAbstractButton*>(w)->text();
    if (auto* l = qobject_cast<const QLabel*>(w); l != nullptr && !l->wordWrap())
      caption = l->text();
    if (caption.trimmed().isEmpty()) continue;
    const int needed = QFontMetrics(w->font()).horizontalAdvance(caption.trimmed());
    const int room = captionRoom(w);
    if (needed > room)
      faults.push_back(
          QString("%1 needs %2 px, has %3").arg(describe(w)).arg(needed).arg(room).toStdString());
  }
  return faults;
}

struct WindowSize {
  const char* name;
  QSize size;  // of the main window; empty: its design size
};

class LayoutFitTest : public testing::PlayerWindowFixture,
                      public ::testing::WithParamInterface<WindowSize> {
 protected:
  LayoutFitTest() {
    loop.onYield = nullptr;
    window.setRecorder(&recorder);
    const QSize size = GetParam().size;
    window.resize(size.isEmpty() ? QSize(px(kDesignWidthTwips), px(kDesignHeightTwips)) : size);
    QApplication::processEvents();
  }

  void expectFits(const QWidget* root) {
    for (const std::string& fault : layoutFaults(root))
      ADD_FAILURE() << root->objectName().toStdString() << ": " << fault;
  }

  platform::NullCaptureDevice capture;
  audio::Recorder recorder{capture, player};
};

TEST_P(LayoutFitTest, EveryControlLiesInsideItsParentWithItsCaptionWhole) {
  // The main window with its panels and the tool windows that follow its scale.
  expectFits(&window);
  for (const char* name : {"FXform", "Mixer", "UndoForm", "EditControlBox"}) expectFits(find(name));
  // The windows of their own size.
  expectFits(window.showProperties());
  expectFits(window.showHelp());
}

INSTANTIATE_TEST_SUITE_P(Sizes, LayoutFitTest,
                         ::testing::Values(WindowSize{"Design", {}},
                                           WindowSize{"Minimum", {700, 500}},
                                           WindowSize{"Large", {1600, 1000}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvora::ui
