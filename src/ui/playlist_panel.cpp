#include "ui/playlist_panel.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <iterator>

#include "audio/player.h"
#include "playlist/engine_player.h"
#include "playlist/playlist.h"
#include "ui/layout.h"

namespace kelvora::ui {

namespace {

// The panel's layout, in twips of its body, which here reaches down to the Cancel button's row:
// the name and the grid on the left above the edit frame, the list's buttons in a column on the
// right above Cancel.
constexpr TwipsRect kBody{120, 360, 6735, 3255};
constexpr TwipsRect kName{0, 0, 4500, 255};
constexpr int kGridTop = 300, kGridWidth = 4500;
constexpr TwipsRect kEditFrame{0, 2460, 4500, 795};
// The grid grows by rows down to the edit frame and scrolls beyond.
constexpr int kGridRoom = kEditFrame.top - 60 - kGridTop;
constexpr int kGridBorderTwips = 60;  // the grid's frame, top and bottom
constexpr int kNumberColumnTwips = 500;
constexpr int kButtonLeft = 4620, kButtonWidth = 2115, kButtonHeight = 375, kButtonPitch = 420;
constexpr int kButtonFontTwips = 150;

const Placement kButtons[] = {
    {"Command9", {kButtonLeft, 0, kButtonWidth, kButtonHeight}},
    {"Command3", {kButtonLeft, kButtonPitch, kButtonWidth, kButtonHeight}},
    {"SavePlay", {kButtonLeft, 2 * kButtonPitch, kButtonWidth, kButtonHeight}},
    {"PlayPlay", {kButtonLeft, 3 * kButtonPitch, kButtonWidth, kButtonHeight}},
    {"Command13", {kButtonLeft, 4 * kButtonPitch, kButtonWidth, kButtonHeight}},
};
const char* const kCaptions[] = {"Start a New Play List.", "Open A Play List", "Save Play List",
                                 "Start Playing", "Stop Playing"};

const Placement kEditButtons[] = {
    {"AddTrack", {120, 330, 1335, 375}},
    {"DeleteTrack", {1575, 330, 1335, 375}},
    {"EditDone", {3030, 330, 1335, 375}},
};
const char* const kEditCaptions[] = {"Add Track", "Delete Track", "Done"};

}  // namespace

PlaylistPanel::PlaylistPanel(FloatingPanel* panel, const Commands& commands, audio::Player* player,
                             std::function<void()> syncTimer)
    : QObject(panel),
      panel_(panel),
      commands_(commands),
      player_(player),
      syncTimer_(std::move(syncTimer)) {
  QWidget* body = panel->body();
  place(body, kBody);
  name_ = addLabel(body, "PlaylistName", "Untitled Play List", kName);
  name_->setAlignment(Qt::AlignHCenter);
  // A fixed header row, then one row per track and a spare row.
  grid_ = new QTableWidget(2, 2, body);
  grid_->setObjectName("GridList");
  grid_->setToolTip("Double Click to Edit");
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  place(grid_, {0, kGridTop, kGridWidth, playlist::kRowTwips * 2 + kGridBorderTwips});
  grid_->horizontalHeader()->hide();
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setMinimumSectionSize(1);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // A path too long for its column shows its end, where the file's name is.
  grid_->setTextElideMode(Qt::ElideLeft);
  // The number column keeps its 500 twips; the path column fills the rest of the grid.
  grid_->horizontalHeader()->setStretchLastSection(true);
  auto sizeCells = [this](double f) {
    grid_->setColumnWidth(0, toPixels(kNumberColumnTwips, f));
    // Whole pixels no taller than the row's twips, so the grid's height holds its rows.
    grid_->verticalHeader()->setDefaultSectionSize(
        std::max(1, static_cast<int>(playlist::kRowTwips * f)));
  };
  sizeCells(pixelsPerTwipOf(grid_));
  if (TwipsCanvas* canvas = canvasOf(grid_))
    QObject::connect(canvas, &TwipsCanvas::rescaled, grid_, sizeCells);
  grid_->setItem(0, 0, new QTableWidgetItem("TR#"));
  grid_->setItem(0, 1, new QTableWidgetItem("Track Name"));
  grid_->setItem(1, 1, new QTableWidgetItem("1"));
  grid_->setCurrentCell(0, 0);

  QPushButton* buttons[std::size(kButtons)];
  for (std::size_t i = 0; i < std::size(kButtons); ++i) {
    buttons[i] = addButton(body, kButtons[i].name, kCaptions[i], kButtons[i].rect);
    setFontTwips(buttons[i], kButtonFontTwips);
  }
  auto* newList = buttons[0];
  auto* open = buttons[1];
  auto* save = buttons[2];
  start_ = buttons[3];
  stop_ = buttons[4];
  stop_->setEnabled(false);

  editFrame_ = addFrame(body, "PlayEditFrame", "Edit Play List", kEditFrame);
  editFrame_->hide();
  QPushButton* editButtons[std::size(kEditButtons)];
  for (std::size_t i = 0; i < std::size(kEditButtons); ++i)
    editButtons[i] =
        addButton(editFrame_, kEditButtons[i].name, kEditCaptions[i], kEditButtons[i].rect);
  auto* add = editButtons[0];
  auto* remove = editButtons[1];
  auto* done = editButtons[2];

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
  const int rows = playlist::gridHeightTwips(commands_.state.playlist) + kGridBorderTwips;
  place(grid_, {at.left, at.top, at.width, std::min(rows, kGridRoom)});
}

void PlaylistPanel::showState() {
  const PlaylistState& list = commands_.state.playlist;
  start_->setEnabled(list.startEnabled);
  stop_->setEnabled(!list.startEnabled);
  editFrame_->setVisible(list.editFrameVisible);
  // Rows beyond the grid's room scroll even before the list switches its scroll bar on.
  grid_->setVerticalScrollBarPolicy(list.scrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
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
  // A track added or removed shows at once, not only when the current cell moves.
  showGridHeight();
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
