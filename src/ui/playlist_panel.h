#pragma once
// The "Play List" panel `Playlistframe`: the list's name, the track grid `GridList`, the list's
// buttons and the edit frame `PlayEditFrame`. It shows `AppState::playlist` and runs the list's
// commands.

#include <QObject>
#include <functional>
#include <string>

#include "ui/commands.h"
#include "ui/widgets.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace kelvora::audio {
class Player;
}

namespace kelvora::ui {

class PlaylistPanel : public QObject {
  Q_OBJECT
 public:
  // Without a player "Start Playing" does nothing. `syncTimer` starts or stops Timer1 to match
  // the state.
  PlaylistPanel(FloatingPanel* panel, const Commands& commands, audio::Player* player,
                std::function<void()> syncTimer);

  // The command-line start: Open with `path` as the pending path.
  void openFromCommandLine(const std::string& path);
  void showState();

 private:
  void run(const std::function<void()>& command);
  void startPlaying();
  void showGridHeight();

  FloatingPanel* panel_;
  Commands commands_;
  audio::Player* player_;
  std::function<void()> syncTimer_;
  QLabel* name_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QGroupBox* editFrame_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;
  bool shown_ = false;  // the grid has shown the list once (until then it keeps its start cells)
};

}  // namespace kelvora::ui
