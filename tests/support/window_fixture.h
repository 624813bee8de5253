#pragma once
// A window under test as a user meets it: the program's services around it (scripted prompts and
// an event loop that runs a callback at each yield) and the user's hands on it: controls found
// by name, picture buttons pressed and released, drags with the mouse.

#include <gtest/gtest.h>
#include <QPoint>
#include <QString>
#include <QWidget>

#include "audio/player.h"
#include "core/app_state.h"
#include "platform/media_layer.h"
#include "platform/services.h"
#include "platform/sound/null_sound_device.h"
#include "support/scripted_prompts.h"
#include "support/watching_loop.h"
#include "ui/main_window.h"

namespace kelvora::testing {

class WindowFixture : public ::testing::Test {
 protected:
  // Shows `root`, waits until it is on screen, and looks for controls in it from then on.
  void showWindow(QWidget& root);
  // Shows `window` as above; each yield then brings it up to date and serves events, as the
  // program's own loop does, and notes whether the wait panel was showing.
  void showMainWindow(ui::MainWindow& window);

  // The control of that name in the window shown; a missing one fails the test.
  template <typename T = QWidget>
  T* find(const QString& name) const {
    T* w = root_ != nullptr ? root_->findChild<T*>(name) : nullptr;
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
  }
  // Presses and releases the left button on the control: a picture button shows its pressed
  // image on the press and runs its command on the release.
  void press(const QString& name);
  // Presses `button` at `from`, moves to `to` with it held and releases it there.
  void drag(QWidget* w, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton);

  AppState state;
  platform::ScriptedPrompts prompts;
  WatchingLoop loop;
  platform::Services services{prompts, loop};
  bool waitPanelSeen = false;

 private:
  QWidget* root_ = nullptr;
};

// The main window on its own, shown.
class MainWindowFixture : public WindowFixture {
 protected:
  MainWindowFixture() { showMainWindow(window); }
  ui::MainWindow window{state, services};
};

// The main window with a player on the null sound device, whose clock the test moves.
class PlayerWindowFixture : public WindowFixture {
 protected:
  PlayerWindowFixture() { showMainWindow(window); }
  platform::NullSoundDevice device{platform::NullSoundDevice::Clock::Manual};
  platform::NullMediaLayer media;
  audio::Player player{device, media};
  ui::MainWindow window{state, services, &player};
};

}  // namespace kelvora::testing
