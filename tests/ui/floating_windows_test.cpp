// The windows the main window opens on their own (effects, mixer, properties, help, undo): each
// opens over the main window, centred on it the first time and where the user left it after that;
// Escape closes it as its close box does; Enter presses its default button; Help resizes.

#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <functional>
#include <string>

#include "support/window_fixture.h"
#include "ui/frm_about.h"
#include "ui/main_window.h"

namespace kelvora::ui {
namespace {

struct Opening {
  const char* window;
  const char* button;         // the main window's control that opens it
  const char* defaultButton;  // what Enter presses
};

class FloatingWindowTest : public testing::MainWindowFixture,
                           public ::testing::WithParamInterface<Opening> {
 protected:
  FloatingWindowTest() { window.move(40, 30); }

  // Presses the opening button and runs `act` on the window once it shows, whether the button
  // returns at once or waits (yielding) until the window is closed again. False if it never shows.
  bool whileOpen(const std::function<void(QWidget*)>& act) {
    bool acted = false;
    auto actOnce = [&] {
      auto* w = window.findChild<QWidget*>(GetParam().window);
      if (acted || w == nullptr || !w->isVisible()) return;
      acted = true;
      act(w);
    };
    loop.onYield = [&] {
      QApplication::processEvents();
      actOnce();
    };
    press(GetParam().button);
    actOnce();
    loop.onYield = nullptr;
    return acted;
  }
};

TEST_P(FloatingWindowTest, OpensOverTheMainWindowAndClosesWithEscape) {
  QPoint left;
  ASSERT_TRUE(whileOpen([&](QWidget* w) {
    const QPoint off = w->frameGeometry().center() - window.frameGeometry().center();
    EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
    // The user moves it, then closes it with Escape, pressed on one of its controls.
    left = w->pos() + QPoint(37, -21);
    w->move(left);
    auto* control = w->findChild<QPushButton*>();
    ASSERT_NE(control, nullptr);
    QTest::keyClick(control, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
  }));
  ASSERT_TRUE(whileOpen([&](QWidget* w) {
    EXPECT_EQ(w->pos(), left);
    w->close();
  }));
}

using DialogWindowTest = FloatingWindowTest;

TEST_P(DialogWindowTest, EnterPressesTheDefaultButton) {
  int clicks = 0;
  ASSERT_TRUE(whileOpen([&](QWidget* w) {
    auto* button = w->findChild<QPushButton*>(GetParam().defaultButton);
    ASSERT_NE(button, nullptr);
    button->setEnabled(true);
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    if (w->isVisible()) w->close();
  }));
  EXPECT_EQ(clicks, 1);
}

const Opening kDialogs[] = {{"FXform", "FX", "FXOk"},
                            {"PropForm", "Prop", "ApplyChanges"},
                            {"UndoForm", "Undo", "UndoBut"}};
const Opening kOthers[] = {{"Mixer", "Mix", nullptr}, {"FrmAbout", "HelpBut", nullptr}};
auto windowName = [](const auto& info) { return std::string(info.param.window); };

INSTANTIATE_TEST_SUITE_P(Dialogs, FloatingWindowTest, ::testing::ValuesIn(kDialogs), windowName);
INSTANTIATE_TEST_SUITE_P(Others, FloatingWindowTest, ::testing::ValuesIn(kOthers), windowName);
INSTANTIATE_TEST_SUITE_P(Dialogs, DialogWindowTest, ::testing::ValuesIn(kDialogs), windowName);

using HelpWindowTest = testing::MainWindowFixture;

TEST_F(HelpWindowTest, ResizesWithItsText) {
  FrmAbout* help = window.showHelp();
  auto* text = help->findChild<QTextBrowser*>("HelpBox");
  auto* print = help->findChild<QPushButton*>("PrintHelp");
  const QSize before = text->size();
  help->resize(help->size() + QSize(200, 150));
  QApplication::processEvents();
  EXPECT_EQ(text->size(), before + QSize(200, 150));
  // "Print" stays under the text, inside the window.
  EXPECT_GT(print->geometry().top(), text->geometry().bottom());
  EXPECT_TRUE(help->rect().contains(print->geometry()));
  help->close();
}

}  // namespace
}  // namespace kelvora::ui
