#include "ui/playlist_panel.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "audio/player.h"
#include "playlist/engine_player.h"
#include "playlist/playlist.h"
#include "ui/layout.h"

namespace kelvora::ui {

namespace {

constexpr int kGridLeft = 120;
constexpr int kGridTop = 300;
constexpr int kGridWidth = 5700;

}  // namespace

PlaylistPanel::PlaylistPanel(FloatingPanel* panel, const Commands& commands, audio::Player* player,
                             std::function<void()> syncTimer)
    : QObject(panel),
      panel_(panel),
      commands_(commands),
      player_(player),
      syncTimer_(std::move(syncTimer)) {
  QWidget* body = panel->body();
  name_ = addLabel(body, "PlaylistName", "Untitled Play List", {kGridLeft, 0, kGridWidth, 240});
  name_->setAlignment(Qt::AlignHCenter);
  // A fixed header row, then one row per track and a spare row.
  grid_ = new QTableWidget(2, 2, body);
  grid_->setObjectName("GridList");
  grid_->setToolTip("Double Click to Edit");
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  place(grid_, {kGridLeft, kGridTop, kGridWidth, 500});
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const int columnTwips[] = {500, 5000};
  auto sizeColumns = [this, columnTwips](double f) {
    for (int c = 0; c < 2; ++c) grid_->setColumnWidth(c, toPixels(columnTwips[c], f));
  };
  sizeColumns(pixelsPerTwipOf(grid_));
  if (TwipsCanvas* canvas = canvasOf(grid_))
    QObject::connect(canvas, &TwipsCanvas::rescaled, grid_, sizeColumns);
  grid_->setItem(0, 0, new QTableWidgetItem("TR#"));
  grid_->setItem(0, 1, new QTableWidgetItem("Track Name"));
  grid_->setItem(1, 1, new QTableWidgetItem("1"));
  grid_->setCurrentCell(0, 0);

  // The buttons in a column right of the grid, above the panel's Cancel button.
  constexpr int x = 5880, w = 960, h = 375;
  auto* newList = addButton(body, "Command9", "Start a New Play List.", {x, 300, w, h});
  auto* open = addButton(body, "Command3", "Open A Play List", {x, 720, w, h});
  auto* save = addButton(body, "SavePlay", "Save Play List", {x, 1140, w, h});
  start_ = addButton(body, "PlayPlay", "Start Playing", {x, 1560, w, h});
  stop_ = addButton(body, "Command13", "Stop Playing", {x, 1980, w, h});
  stop_->setEnabled(false);
  for (QPushButton* b : {newList, open, save, start_, stop_}) setFontTwips(b, 150);

  editFrame_ = addFrame(body, "PlayEditFrame", "Edit Play List", {kGridLeft, 2400, 4200, 780});
  editFrame_->hide();
  auto* add = addButton(editFrame_, "AddTrack", "Add Track", {120, 300, 1215, 375});
  auto* remove = addButton(editFrame_, "DeleteTrack", "Delete Track", {1455, 300, 1215, 375});
  auto* done = addButton(editFrame_, "EditDone", "Done", {2790, 300, 1215, 375});

  AppState& state = commands_.state;
  platform::Services& services = commands_.services;
  connect(newList, &QPushButton::clicked, this, [this, &state, &services] {
    run([&] { playlist::newList(state, services); });
    showGridHeight();  // two rows, 500 twips
  });
  connect(open, &QPushButton::clicked, this,
          [this, &state, &services] { run([&] { playlist::openList(state, services); }); });
  connect(save, &QPushButton::clicked, this,
          [this, &state, &services] { run([&] { playlist::saveList(state, services); }); });
  connect(start_, &QPushButton::clicked, this, &PlaylistPanel::startPlaying);
  connect(stop_, &QPushButton::clicked, this, [this, &state] {
    run([&] { playlist::stopPlaying(state); });
    syncTimer_();
  });
  connect(grid_, &QTableWidget::cellDoubleClicked, this,
          [this, &state] { run([&] { playlist::beginEdit(state); }); });
  connect(grid_, &QTableWidget::currentCellChanged, this, [this, &state](int row) {
    state.playlist.currentRow = row;
    showGridHeight();
  });
  connect(add, &QPushButton::clicked, this,
          [this, &state, &services] { run([&] { playlist::addTrack(state, services); }); });
  connect(remove, &QPushButton::clicked, this,
          [this, &state] { run([&] { playlist::deleteTrack(state); }); });
  connect(done, &QPushButton::clicked, this,
          [this, &state] { run([&] { state.playlist.editFrameVisible = false; }); });
}

void PlaylistPanel::run(const std::function<void()>& command) {
  const std::string name = commands_.state.playlist.playlistName;
  command();
  // The label follows the name a command gave; a list opened from the command line keeps it.
  if (commands_.state.playlist.playlistName != name)
    name_->setText(QString::fromStdString(commands_.state.playlist.playlistName));
  shown_ = true;
  showState();
}

void PlaylistPanel::openFromCommandLine(const std::string& path) {
  commands_.state.doc.pendingPath = path;
  run([this] { playlist::openList(commands_.state, commands_.services); });
}

void PlaylistPanel::showGridHeight() {
  const TwipsRect at = placedRect(grid_);
  place(grid_, {at.left, at.top, at.width, playlist::gridHeightTwips(commands_.state.playlist)});
}

void PlaylistPanel::showState() {
  const PlaylistState& list = commands_.state.playlist;
  start_->setEnabled(list.startEnabled);
  stop_->setEnabled(!list.startEnabled);
  editFrame_->setVisible(list.editFrameVisible);
  grid_->setVerticalScrollBarPolicy(list.scrollBar ? Qt::ScrollBarAlwaysOn
                                                   : Qt::ScrollBarAlwaysOff);
  if (!shown_) return;
  const int rows = playlist::gridRows(list);
  grid_->setRowCount(rows);
  for (int r = 1; r < rows; ++r) {
    const bool track = r < rows - 1;
    const auto i = static_cast<std::size_t>(r - 1);
    grid_->setItem(r, 0, new QTableWidgetItem(track ? QString::number(r) : QString()));
    grid_->setItem(
        r, 1, new QTableWidgetItem(track ? QString::fromStdString(list.tracks[i]) : QString()));
  }
  if (list.currentRow < rows && grid_->currentRow() != list.currentRow)
    grid_->setCurrentCell(list.currentRow, 1);
}

void PlaylistPanel::startPlaying() {
  if (player_ == nullptr) return;
  AppState& state = commands_.state;
  platform::Services& services = commands_.services;
  bool opened = false;
  playlist::EngineTrackPlayer tracks(
      state, services, *player_,
      [this, &opened, &services] {
        syncTimer_();
        // Open has replaced the document: the scope shows the new one.
        if (opened) commands_.run([] {});
        opened = false;
        showState();
        services.loop.waitForEvents();
      },
      [&opened](int, const std::string&) { opened = true; });
  run([&] { playlist::startPlaying(state, services, tracks); });
  syncTimer_();
}

}  // namespace kelvora::ui
