// The Qt prompts, driven as a user would: the dialog opens and a button is pressed.

#include "platform/qt/qt_prompts.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <vector>

namespace kelvora::platform {
namespace {

TEST(QtEventLoop, BringsTheWindowUpToDateBeforeServingEvents) {
  QtEventLoop loop;
  bool served = false;
  std::vector<bool> servedAtUpdate;
  loop.beforeYield = [&] { servedAtUpdate.push_back(served); };
  // The wait sleeps until an event comes; this timer is the one that ends it.
  QTimer::singleShot(0, [&] { served = true; });
  loop.waitForEvents();
  EXPECT_TRUE(served);
  loop.yield();
  EXPECT_EQ(servedAtUpdate, (std::vector<bool>{false, true}));
}

// Presses `button` on the message box as soon as it is shown, and records what it showed.
struct BoxPresser {
  QMessageBox::StandardButton button;
  QString text, title;
  int buttons = 0;

  void arm() {
    QTimer::singleShot(0, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      text = box->text();
      title = box->windowTitle();
      buttons = static_cast<int>(box->buttons().size());
      box->button(button)->click();
    });
  }
};

TEST(QtPrompts, MessageBoxAnswersWithThePressedButton) {
  struct Case {
    Buttons buttons;
    QMessageBox::StandardButton press;
    Answer answer;
    int count;
  };
  QtPrompts prompts;
  for (const Case c : {Case{Buttons::YesNoCancel, QMessageBox::Yes, Answer::Yes, 3},
                       Case{Buttons::YesNoCancel, QMessageBox::No, Answer::No, 3},
                       Case{Buttons::YesNoCancel, QMessageBox::Cancel, Answer::Cancel, 3},
                       Case{Buttons::YesNo, QMessageBox::No, Answer::No, 2},
                       Case{Buttons::OkCancel, QMessageBox::Ok, Answer::Ok, 2},
                       Case{Buttons::Ok, QMessageBox::Ok, Answer::Ok, 1}}) {
    BoxPresser presser{c.press, {}, {}, 0};
    presser.arm();
    EXPECT_EQ(prompts.message("Do you want to save changes to a.wav ?", c.buttons, Icon::None,
                              "Save Changes?"),
              c.answer);
    EXPECT_EQ(presser.text, "Do you want to save changes to a.wav ?");
    EXPECT_EQ(presser.title, "Save Changes?");
    EXPECT_EQ(presser.buttons, c.count);
  }
}

TEST(QtPrompts, FilterStringsBecomeQtNameFilters) {
  EXPECT_EQ(qtNameFilters("Wav Files (*.wav)|*.wav|Aif Files (*.aif)|*.aif|All Files|*.*"),
            (QStringList{"Wav Files (*.wav)", "Aif Files (*.aif)", "All Files (*.*)"}));
  EXPECT_EQ(qtNameFilters("Lists|*.plf;*.txt"), (QStringList{"Lists (*.plf *.txt)"}));
  EXPECT_TRUE(qtNameFilters("").isEmpty());
}

}  // namespace
}  // namespace kelvora::platform
