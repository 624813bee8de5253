// The "Play List" panel as a user meets it: a list of a WAV, an MP3 and a CD track built in the
// grid, saved, opened again from the command line and played through with Next and Previous,
// on the null device and the real media layer streaming into a clocked fake sink.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#include "audio/media_player.h"
#include "audio/player.h"
#include "fileio/pipe_release.h"
#include "platform/gstreamer/gst_media_layer.h"
#include "platform/sound/null_sound_device.h"
#include "playlist/list_file.h"
#include "playlist/playlist.h"
#include "shell/startup.h"
#include "support/media_files.h"
#include "support/memory_settings.h"
#include "support/test_files.h"
#include "support/window_fixture.h"
#include "ui/level_meter.h"
#include "ui/main_window.h"
#include "ui/widgets.h"

namespace kelvora::ui {
namespace {

using platform::Answer;

struct NoAssociation final : platform::FileAssociation {
  void writePlaylistAssociation() override { ADD_FAILURE() << "not a first run"; }
};

// The grid's last row lies wholly in its view.
bool lastRowShows(const QTableWidget* grid) {
  const int last = grid->rowCount() - 1;
  return grid->rowViewportPosition(last) + grid->rowHeight(last) <= grid->viewport()->height();
}

class PlaylistPanelTest : public testing::WindowFixture {
 protected:
  PlaylistPanelTest() {
    services.media = &media;
    std::filesystem::create_directories(dir.path("data"));
    state.playlist.folder = dir.path("data").string();
    settings.save(shell::kSettingsApp, shell::kSettingsSection, shell::kRegLoadedKey, "TRUE");
    showMainWindow(window);
    loop.onYield = [this] {
      window.refresh();
      if (state.playlist.playingRow != 0) duringList();
      QApplication::processEvents();
    };
    timer1 = find<QTimer>("Timer1");
    QObject::connect(timer1, &QTimer::timeout, &window, [this] { ++timer1Ticks; });
  }

  void click(const char* name) {
    auto* b = find<QPushButton>(name);
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name;
    QTest::mouseClick(b, Qt::LeftButton);
  }
  void doubleClickGrid() {
    auto* grid = find<QTableWidget>("GridList");
    const QRect cell = grid->visualRect(grid->model()->index(1, 1));
    // A double click is a click, then the second press.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  }
  QString cell(int row, int column) {
    const QTableWidgetItem* item = find<QTableWidget>("GridList")->item(row, column);
    return item != nullptr ? item->text() : QString();
  }

  // Each yield while the list plays. While Timer1 runs, the yield lasts until its next tick, and
  // the sound device's clock moves on by the timer's interval first: the fake clock keeps pace
  // with the ticks that read it, and the media layer's streams play on in real time meanwhile.
  // Without Timer1 the clock moves on 20 ms a yield. The k-th track started gets `actions[k]` on
  // its third yield.
  void duringList() {
    const int row = state.playlist.playingRow;
    if (rows.empty()) listStarted = std::chrono::steady_clock::now();
    if (row != lastRow) {
      rows.push_back(row);
      lastRow = row;
      yieldsOfTrack = 0;
      kinds.push_back("");
    }
    kinds.back() = state.doc.fileKind;
    if (timer1->isActive()) {
      device.advanceMs(timer1->interval());
      const int before = timer1Ticks;
      (void)QTest::qWaitFor([&] { return timer1Ticks != before || !timer1->isActive(); }, 5000);
    } else {
      device.advanceMs(20);  // the track's end shows in the buffer's status, yield by yield
    }
    // Open's own yields, with the wait panel showing, come before the track plays.
    if (!state.waitPanelVisible && ++yieldsOfTrack == 3 && rows.size() <= actions.size())
      actions[rows.size() - 1]();
    // A list that does not end is ended, so the failure shows.
    if (std::chrono::steady_clock::now() - listStarted > std::chrono::seconds(60)) {
      ADD_FAILURE() << "the list does not end";
      playlist::stopPlaying(state);
      player.stop(state, services);
    }
  }

  testing::ScratchDir dir;
  platform::MemorySettings settings;
  platform::NullSoundDevice device{platform::NullSoundDevice::Clock::Manual, 8000};
  // Two CD tracks of two seconds.
  platform::GstMediaLayer media{{testing::discImage(dir, {150, 150}), "fakesink sync=true"}};
  audio::Player player{device, media};
  MainWindow window{state, services, &player};

  std::vector<std::function<void()>> actions;
  std::vector<int> rows;           // the rows played, in order
  std::vector<std::string> kinds;  // the document's kind while each played
  int lastRow = 0;
  int yieldsOfTrack = 0;
  std::chrono::steady_clock::time_point listStarted;
  QTimer* timer1 = nullptr;
  int timer1Ticks = 0;
};

TEST_F(PlaylistPanelTest, ControlsAndTheirStartState) {
  press("PlayList");
  EXPECT_TRUE(find("Playlistframe")->isVisible());
  for (const auto& [name, caption] :
       {std::pair{"Command9", "Start a New Play List."}, std::pair{"Command3", "Open A Play List"},
        std::pair{"SavePlay", "Save Play List"}, std::pair{"PlayPlay", "Start Playing"},
        std::pair{"Command13", "Stop Playing"}, std::pair{"AddTrack", "Add Track"},
        std::pair{"DeleteTrack", "Delete Track"}, std::pair{"EditDone", "Done"}})
    EXPECT_EQ(find<QPushButton>(name)->text(), caption) << name;
  EXPECT_FALSE(find<QPushButton>("Command13")->isEnabled());
  EXPECT_FALSE(find("PlayEditFrame")->isVisible());
  EXPECT_EQ(find<QGroupBox>("PlayEditFrame")->title(), "Edit Play List");
  EXPECT_EQ(find<QLabel>("PlaylistName")->text(), "Untitled Play List");
  EXPECT_EQ(find<QTableWidget>("GridList")->toolTip(), "Double Click to Edit");

  doubleClickGrid();
  EXPECT_TRUE(find("PlayEditFrame")->isVisible());
  EXPECT_TRUE(state.playlist.playlistChanged);
  click("EditDone");
  EXPECT_FALSE(find("PlayEditFrame")->isVisible());
}

TEST_F(PlaylistPanelTest, GridGrowsToTenRowsThenScrolls) {
  press("PlayList");
  auto* grid = find<QTableWidget>("GridList");
  for (int i = 1; i <= 10; ++i) {
    doubleClickGrid();
    prompts.choose("/m/" + std::to_string(i) + ".wav");
    click("AddTrack");
    EXPECT_EQ(grid->rowCount(), i + 2);
    EXPECT_EQ(grid->verticalScrollBarPolicy(),
              i + 2 > 10 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded)
        << i;
    // Every row shows, or the grid scrolls to it (once the view has laid out its rows).
    QApplication::processEvents();
    EXPECT_TRUE(lastRowShows(grid) || grid->verticalScrollBar()->isVisible()) << i;
  }
  grid->setCurrentCell(4, 1);
  // The grid has grown down to the edit frame and stays inside the panel.
  auto* edit = find("PlayEditFrame");
  EXPECT_LE(grid->geometry().bottom(), edit->geometry().top());
  EXPECT_GT(grid->height(), edit->geometry().top() - grid->geometry().top() - px(250));
  // Row 2 deleted: the later paths move up, the numbers stay 1..n.
  grid->setCurrentCell(2, 1);
  doubleClickGrid();
  grid->setCurrentCell(2, 1);
  click("DeleteTrack");
  EXPECT_EQ(grid->rowCount(), 11);
  EXPECT_EQ(cell(2, 1), "/m/3.wav");
  EXPECT_EQ(cell(9, 0), "9");
  EXPECT_EQ(cell(10, 0), "");
}

TEST_F(PlaylistPanelTest, BuildSaveReopenAndPlayThroughWithNextAndPrevious) {
  const std::string wav =
      dir.write("one.wav", testing::canonicalWav(2, 8000, 16, testing::Bytes(8000 * 4 * 1, 0)));
  const std::string mp3 = testing::encodedTone(dir, "two, three.mp3", 1.0);
  ASSERT_FALSE(mp3.empty());
  const std::string cd = dir.path("Track02.cda").string();

  press("PlayList");
  for (const std::string& path : {wav, mp3, cd}) {
    doubleClickGrid();
    prompts.choose(path);
    click("AddTrack");
  }
  EXPECT_EQ(cell(1, 0), "1");
  EXPECT_EQ(cell(2, 1), QString::fromStdString(mp3));
  EXPECT_EQ(cell(3, 0), "3");

  prompts.enter("trip");
  prompts.answer(Answer::Ok);
  click("SavePlay");
  EXPECT_EQ(prompts.messages().back(), "Playlist saved");
  EXPECT_EQ(find<QLabel>("PlaylistName")->text(), "trip");
  const std::string saved = dir.path("data/trip.plf").string();
  EXPECT_EQ(playlist::readList(saved), (std::vector<std::string>{wav, mp3, cd}));

  // A new, empty list; then the saved one from the command line.
  prompts.enter("scratch");
  click("Command9");
  EXPECT_EQ(find<QTableWidget>("GridList")->rowCount(), 2);
  EXPECT_TRUE(lastRowShows(find<QTableWidget>("GridList")));
  EXPECT_EQ(find<QLabel>("PlaylistName")->text(), "scratch");
  find("Playlistframe")->hide();
  NoAssociation association;
  const auto started = shell::startUp(state, services, settings, association, "\"" + saved + "\"");
  ASSERT_TRUE(started.showPlaylistPanel);
  window.openPlaylist(started.playlistPath);
  EXPECT_TRUE(find("Playlistframe")->isVisible());
  EXPECT_EQ(cell(3, 1), QString::fromStdString(cd));

  bool mp3Sounded = false, cdSounded = false;
  actions = {
      [this] { press("NextBut"); },  // row 1 (WAV) -> row 2
      [&] {
        mp3Sounded = QTest::qWaitFor([this] { return media.active(); }, 3000);
        press("Prev");  // row 2 (MP3) -> row 1
      },
      [] {},  // row 1 plays to its end
      [] {},  // row 2 plays to its end
      [&] {
        cdSounded = QTest::qWaitFor([this] { return media.active(); }, 3000);
        press("Prev");  // row 3 (CD) -> row 2
      },
      [this] { press("NextBut"); },  // row 2 -> row 3
      [this] {
        press("NextBut");  // the last row: the list stays on it
        EXPECT_TRUE(state.playback.playlistActive);
        EXPECT_TRUE(find<QPushButton>("Command13")->isEnabled());
        EXPECT_FALSE(find<QPushButton>("PlayPlay")->isEnabled());
        click("Command13");
      },
  };
  click("PlayPlay");
  EXPECT_EQ(rows, (std::vector<int>{1, 2, 1, 2, 3, 2, 3}));
  EXPECT_EQ(kinds, (std::vector<std::string>{"wav", "mp3", "wav", "mp3", "cda", "mp3", "cda"}));
  EXPECT_TRUE(mp3Sounded);
  EXPECT_TRUE(cdSounded);
  EXPECT_TRUE(find<QPushButton>("PlayPlay")->isEnabled());
  EXPECT_FALSE(find<QPushButton>("Command13")->isEnabled());
  EXPECT_EQ(state.playlist.playingRow, 0);
  EXPECT_EQ(prompts.unexpected(), 0);
  // Stop Playing leaves the CD sounding; the player's Stop ends it.
  press("StopPlay");
  EXPECT_FALSE(media.active());
}

// An MP3 plays through the media layer, not the sound device: the meters read its level as well
// (ffmpeg's tone: 1/8 of full scale at -3 dB on each of two channels, -21.1 dBFS).
TEST_F(PlaylistPanelTest, TheMetersReadTheLevelOfAPlayingMp3) {
  const std::string mp3 = testing::encodedTone(dir, "tone.mp3", 3.0);
  ASSERT_FALSE(mp3.empty());
  state.doc.pendingPath = mp3;
  ASSERT_EQ(audio::open(state, services).result, fileio::OpenResult::NotDecoded);
  auto* meter = find<LevelMeter>("LevelMeter");
  press("Play");
  EXPECT_TRUE(meter->isVisible());
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return meter->holdDb(0) > -24 && meter->holdDb(1) > -24; }, 10000));
  for (int c = 0; c < 2; ++c)
    EXPECT_NEAR(meter->holdDb(c), 20 * std::log10(0.125 / std::sqrt(2.0)), 1.0) << c;
  press("StopPlay");
  EXPECT_FALSE(meter->isVisible());
}

// Started with a .plf that is not a list (a pipe, a device, a folder, a line no path can fill),
// the editor says so at once and shows the panel with an empty list.
TEST_F(PlaylistPanelTest, StartingWithAFileThatIsNotAListSaysWhy) {
  namespace fs = std::filesystem;
  const std::string pipe = dir.path("pipe.plf").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", dir.path("zero.plf"));
  fs::create_directory(dir.path("folder.plf"));
  const std::string line(5 << 20, 'x');
  dir.write("long.plf", testing::Bytes(line.begin(), line.end()));
  struct Row {
    const char* name;
    const char* reason;
  };
  for (const Row& r :
       {Row{"pipe.plf", "It is a named pipe (FIFO), not a regular file"},
        Row{"zero.plf", "It is a device, not a regular file"}, Row{"folder.plf", "Is a directory"},
        Row{"long.plf", "Line 1 is longer than any path (4096 bytes): it is not a play list"}}) {
    SCOPED_TRACE(r.name);
    const std::string path = dir.path(r.name).string();
    prompts = {};
    NoAssociation association;
    const auto started = shell::startUp(state, services, settings, association, path);
    ASSERT_TRUE(started.showPlaylistPanel);
    {
      const testing::PipeRelease release(path);
      window.openPlaylist(started.playlistPath);
      EXPECT_FALSE(release.released()) << "the editor waited on the file";
    }
    EXPECT_TRUE(find("Playlistframe")->isVisible());
    EXPECT_EQ(prompts.messages(),
              std::vector<std::string>{playlist::unreadableListMessage(path, r.reason)});
    EXPECT_EQ(find<QTableWidget>("GridList")->rowCount(), 2);
    EXPECT_TRUE(state.playlist.tracks.empty());
  }
}

TEST_F(PlaylistPanelTest, ClosingWithAChangedListAsksAndCancelKeepsTheWindowOpen) {
  window.setCloseHandler([this] { return shell::requestExit(state, services, settings); });
  press("PlayList");
  doubleClickGrid();
  prompts.choose("/m/a.wav");
  click("AddTrack");
  prompts.answer(Answer::Cancel);
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  ASSERT_FALSE(prompts.shown().empty());
  EXPECT_EQ(prompts.shown().back().text, "Save changes to playlist untitled?");
  EXPECT_EQ(prompts.shown().back().buttons, platform::Buttons::YesNoCancel);

  prompts.answer(Answer::No);
  EXPECT_TRUE(window.close());
}

}  // namespace
}  // namespace kelvora::ui
