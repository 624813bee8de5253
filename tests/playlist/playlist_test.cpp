// The list's commands with scripted prompts and a scratch data folder, and playing a list of WAV
// files through the real engine on the null device with a manual clock.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>

#include "audio/player.h"
#include "fileio/commands.h"
#include "fileio/pipe_release.h"
#include "fileio/wav_reader.h"
#include "platform/sound/null_sound_device.h"
#include "playlist/engine_player.h"
#include "playlist/list_file.h"
#include "playlist/playlist.h"
#include "shell/startup.h"
#include "support/memory_settings.h"
#include "support/scripted_prompts.h"
#include "support/test_files.h"
#include "support/watching_loop.h"

namespace kelvora::playlist {
namespace {

using platform::Answer;
using platform::Buttons;
using Tracks = std::vector<std::string>;

// Fixture shared by all playlist tests: a fresh AppState whose playlist folder is the scratch
// "data" folder, scripted prompts that record every box shown and hand out the answers queued with
// enter, choose and answer, and a loop whose yields the tests can hook.
class PlaylistTest : public ::testing::Test {
 protected:
  // The constructor body runs after every member is built, so dir is usable here although it is
  // declared last.
  PlaylistTest() { state.playlist.folder = dir.path("data").string(); }
  // The data folder exists before each test, so a save can write into it. Tests that point the
  // folder elsewhere rely on their folder not existing.
  void SetUp() override { std::filesystem::create_directories(dir.path("data")); }

  std::string dataFile(const std::string& name) const { return dir.path("data/" + name); }

  AppState state;
  platform::ScriptedPrompts prompts;
  testing::WatchingLoop loop;
  // Declared after prompts and loop, so both exist when services is built from them.
  platform::Services services{prompts, loop};
  testing::ScratchDir dir;
};

// An unnamed list has its name asked for first. It is then written with each track on its own
// CRLF-ended line, paths as they stand, spaces included.
TEST_F(PlaylistTest, SaveAsksForANameAndWritesTheListInTheDataFolder) {
  state.playlist.tracks = {"C:\\a.wav", "D:\\b c.mp3"};
  state.playlist.playlistChanged = true;
  prompts.enter("mix");
  ASSERT_TRUE(saveList(state, services));
  EXPECT_EQ(testing::readText(dataFile("mix.plf")), "C:\\a.wav\r\nD:\\b c.mp3\r\n");
  // Two boxes in all: the name box, then the kSaved message.
  ASSERT_EQ(prompts.shown().size(), 2u);
  EXPECT_EQ(prompts.shown()[0].kind, "input");
  EXPECT_EQ(prompts.shown()[0].text, "Enter a name for this play list.");
  EXPECT_EQ(prompts.shown()[0].title, "Name of Play List");
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{kSaved});
  EXPECT_EQ(state.playlist.playlistName, "mix");
  EXPECT_FALSE(state.playlist.playlistChanged);
}

// Opening takes the list's name from the file's stem. A later save still goes to the data folder,
// leaving the opened file as it was.
TEST_F(PlaylistTest, OpenNamesTheListAfterItsFileAndSaveWritesToTheDataFolder) {
  std::filesystem::create_directories(dir.path("lists"));
  const std::string party = dir.path("lists/party.plf");
  // writeList returns an empty string on success. The comma inside a path must survive the round
  // trip.
  ASSERT_EQ(writeList(party, {"/m/x,y.wav", "/m/b.mp3"}), "");
  prompts.choose(party);
  openList(state, services);
  EXPECT_EQ(state.playlist.playlistName, "party");
  EXPECT_EQ(state.playlist.tracks, (Tracks{"/m/x,y.wav", "/m/b.mp3"}));
  ASSERT_EQ(prompts.shown().size(), 1u);
  EXPECT_EQ(prompts.shown()[0].text, kListFilter);

  state.playlist.tracks.push_back("/m/c.wav");
  ASSERT_TRUE(saveList(state, services));  // named already: no name box
  EXPECT_EQ(readList(dataFile("party.plf")), (Tracks{"/m/x,y.wav", "/m/b.mp3", "/m/c.wav"}));
  EXPECT_EQ(readList(party), (Tracks{"/m/x,y.wav", "/m/b.mp3"}));
  EXPECT_EQ(prompts.unexpected(), 0);
}

// Opening from the pending path shows no dialog and consumes the path. The name stays "untitled"
// rather than taking the file's stem.
TEST_F(PlaylistTest,
       OpenFromThePendingPathKeepsTheNameAndAnUnreadableFileEmptiesTheListAndSaysWhy) {
  const std::string file = dir.path("list.plf");
  ASSERT_EQ(writeList(file, {"/m/a.wav"}), "");
  state.playlist.tracks = {"/old.wav", "/older.wav"};
  state.doc.pendingPath = file;
  openList(state, services);
  EXPECT_EQ(state.playlist.tracks, Tracks{"/m/a.wav"});
  EXPECT_EQ(state.playlist.playlistName, "untitled");
  EXPECT_TRUE(state.doc.pendingPath.empty());
  EXPECT_TRUE(prompts.shown().empty());

  // A pending path that cannot be read makes openList return false and clears the old tracks. It
  // shows one message holding the path and the system's reason.
  state.doc.pendingPath = dir.path("absent.plf");
  EXPECT_FALSE(openList(state, services));
  EXPECT_TRUE(state.playlist.tracks.empty());
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{unreadableListMessage(
                                    dir.path("absent.plf"), "No such file or directory")});
}

// A list file follows Open's rules for audio files: anything but a regular file is refused at
// once, as is a line no path can fill; the list is left empty with a message, and nothing is
// written.
TEST_F(PlaylistTest, OpenRefusesWhatIsNotAListFileAndSaysWhy) {
  namespace fs = std::filesystem;
  // Each case builds its path lazily in make, so the file is created inside the loop, after the
  // previous row's checks.
  struct Row {
    const char* name;
    std::function<std::string()> make;  // the list's path
    const char* reason;
  };
  const std::vector<Row> rows = {
      {"FIFO",
       [this] {
         const std::string p = dir.path("pipe.plf").string();
         // mkfifo returns 0 on success. The pipe is what a blocking read would hang on.
         EXPECT_EQ(::mkfifo(p.c_str(), 0644), 0);
         return p;
       },
       "It is a named pipe (FIFO), not a regular file"},
      {"device",
       [this] {
         // A symlink to /dev/zero: the refusal names a device, so the check follows the link to
         // its target.
         fs::create_symlink("/dev/zero", dir.path("zero.plf"));
         return dir.path("zero.plf").string();
       },
       "It is a device, not a regular file"},
      {"folder",
       [this] {
         fs::create_directory(dir.path("folder.plf"));
         return dir.path("folder.plf").string();
       },
       "Is a directory"},
      {"missing", [this] { return dir.path("absent.plf").string(); }, "No such file or directory"},
      {"5 MB line",
       [this] {
         std::string text = "/m/a.wav\r\n" + std::string(5 << 20, 'x') + "\r\n/m/b.wav\r\n";
         return dir.write("long.plf", testing::Bytes(text.begin(), text.end()));
       },
       "Line 2 is longer than any path (4096 bytes): it is not a play list"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string path = r.make();
    state.playlist.tracks = {"/old.wav"};
    state.doc.pendingPath = path;
    // Reset the prompts so that messages from earlier rows are not counted.
    prompts = {};
    std::vector<fs::path> before;
    // Snapshot of every entry under the scratch folder, compared after the open to show that
    // nothing was created.
    for (const auto& e : fs::recursive_directory_iterator(dir.path(""))) before.push_back(e);
    bool read = true;
    {
      // The check fails if release.released() reports true, which its message reads as Open having
      // waited on the file. The guard's scope ends before the second snapshot is taken.
      const testing::PipeRelease release(path);
      read = openList(state, services);
      EXPECT_FALSE(release.released()) << "Open waited on the file";
    }
    EXPECT_FALSE(read);
    EXPECT_TRUE(state.playlist.tracks.empty());
    EXPECT_EQ(prompts.messages(), std::vector<std::string>{unreadableListMessage(path, r.reason)});
    // The message's first line, up to the first newline, is a fixed header naming the path.
    EXPECT_EQ(prompts.messages()[0].substr(0, prompts.messages()[0].find('\n')),
              "The play list " + path + " cannot be read.");
    std::vector<fs::path> after;
    for (const auto& e : fs::recursive_directory_iterator(dir.path(""))) after.push_back(e);
    EXPECT_EQ(after, before) << "something was written";
  }
}

// A cancelled file dialog (nullopt) for both Open and Add leaves the tracks alone and shows no
// message.
TEST_F(PlaylistTest, CancelledDialogsChangeNothing) {
  state.playlist.tracks = {"/m/a.wav"};
  prompts.choose(std::nullopt);
  openList(state, services);
  prompts.choose(std::nullopt);
  addTrack(state, services);
  EXPECT_EQ(state.playlist.tracks, Tracks{"/m/a.wav"});
  EXPECT_EQ(prompts.messages().size(), 0u);
}

// New clears the tracks even when its name box is cancelled, leaving the name empty. Save then
// returns false, shows nothing and writes nothing.
TEST_F(PlaylistTest, NewWithTheNameBoxCancelledLeavesNoNameAndSaveThenDoesNothing) {
  state.playlist.tracks = {"/m/a.wav"};
  prompts.enter(std::nullopt);
  newList(state, services);
  EXPECT_TRUE(state.playlist.tracks.empty());
  EXPECT_EQ(state.playlist.playlistName, "");
  EXPECT_EQ(prompts.shown()[0].text, "Enter a name for this playlist");
  EXPECT_EQ(prompts.shown()[0].title, "Enter Title");
  EXPECT_FALSE(saveList(state, services));
  // Still only New's name box: Save showed no box of its own.
  EXPECT_EQ(prompts.shown().size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path("data")));
}

// Names with a separator, and the dot names, are refused with one message each (four in all). The
// list stays marked changed.
TEST_F(PlaylistTest, NamesThatLeaveTheDataFolderAreRefused) {
  for (const std::string name : {"../escape", "a/b", "..", "."}) {
    state.playlist.playlistName = name;
    state.playlist.playlistChanged = true;
    EXPECT_FALSE(saveList(state, services)) << name;
    EXPECT_TRUE(state.playlist.playlistChanged) << name;
  }
  EXPECT_EQ(prompts.messages().size(), 4u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path("data")));
  // "../escape" would have landed beside the data folder as escape.plf.
  EXPECT_FALSE(std::filesystem::exists(dir.path("escape.plf")));
}

// The folder is never created, so the write fails. The one message is not kSaved, and the changed
// flag stays set.
TEST_F(PlaylistTest, AFailedWriteIsSaidAndTheListStaysChanged) {
  state.playlist.folder = dir.path("missing-folder").string();
  state.playlist.playlistName = "mix";
  state.playlist.playlistChanged = true;
  EXPECT_FALSE(saveList(state, services));
  ASSERT_EQ(prompts.messages().size(), 1u);
  EXPECT_NE(prompts.messages()[0], kSaved);
  EXPECT_TRUE(state.playlist.playlistChanged);
}

// beginEdit shows the edit frame and marks the list changed. The adds then hide the frame. Five
// grid rows: a header, three tracks and a spare row.
TEST_F(PlaylistTest, AddAppendsAndDeleteMovesTheLaterRowsUp) {
  beginEdit(state);
  EXPECT_TRUE(state.playlist.editFrameVisible);
  EXPECT_TRUE(state.playlist.playlistChanged);
  for (const std::string p : {"/m/1.wav", "/m/2.mp3", "/m/3.wav"}) {
    prompts.choose(p);
    addTrack(state, services);
  }
  EXPECT_FALSE(state.playlist.editFrameVisible);
  EXPECT_EQ(prompts.shown()[0].text, kTrackFilter);
  EXPECT_EQ(gridRows(state.playlist), 5);

  // currentRow is a grid row: 0 is the header, 1 to 3 are tracks, and 4 is the spare. Deleting at
  // 0 or 4 changes nothing.
  struct Row {
    int currentRow;
    Tracks after;
  };
  // Row 2 of three: track 3 moves into row 2. The header and the spare row hold no track.
  for (const Row& r :
       {Row{2, {"/m/1.wav", "/m/3.wav"}}, Row{0, {"/m/1.wav", "/m/2.mp3", "/m/3.wav"}},
        Row{4, {"/m/1.wav", "/m/2.mp3", "/m/3.wav"}}, Row{3, {"/m/1.wav", "/m/2.mp3"}},
        Row{1, {"/m/2.mp3", "/m/3.wav"}}}) {
    // The list is restored for each case so deletions do not pile up.
    state.playlist.tracks = {"/m/1.wav", "/m/2.mp3", "/m/3.wav"};
    state.playlist.currentRow = r.currentRow;
    deleteTrack(state);
    EXPECT_EQ(state.playlist.tracks, r.after) << r.currentRow;
  }
}

TEST_F(PlaylistTest, ListCommandsLeaveTheDocumentAlone) {
  // An edited document: adding to the list or opening one must not throw it away.
  state.doc.pendingPath =
      dir.write("take.wav", testing::canonicalWav(2, 8000, 16, testing::Bytes(4000, 7)));
  // Loads a real WAV first. canonicalWav with 2 channels, 8000 Hz, 16 bits and 4000 bytes of data
  // gives the audioBytes of 4000 checked below.
  ASSERT_EQ(fileio::open(state, services).result, fileio::OpenResult::Loaded);
  state.doc.modified = true;
  const std::string list = dir.path("list.plf");
  ASSERT_EQ(writeList(list, {"/m/a.wav"}), "");
  prompts.choose("/m/b.mp3");
  addTrack(state, services);
  prompts.choose(list);
  openList(state, services);
  // After Add and Open, every document field checked is as it was before, including the modified
  // flag.
  EXPECT_TRUE(state.doc.modified);
  EXPECT_EQ(state.doc.filePath, dir.path("take.wav").string());
  EXPECT_EQ(state.doc.fileKind, "wav");
  EXPECT_EQ(state.doc.audioBytes, 4000);
}

// The heights fit 250 twips per grid row, counting the tracks plus two: 0 tracks give 500 and 9
// give 2750. The height is capped at 3000, or 10 tracks. The scroll bar appears from 9 tracks on.
TEST_F(PlaylistTest, GridHeightAndScrollBarFollowTheRows) {
  struct Row {
    int tracks, height;
    bool scrollBar;
  };
  for (const Row& r : {Row{0, 500, false}, Row{8, 2500, false}, Row{9, 2750, true},
                       Row{10, 3000, true}, Row{20, 3000, true}}) {
    // Tracks are added through the dialog, one add per path, so addTrack updates the grid each
    // time.
    state.playlist.tracks.clear();
    for (int i = 0; i < r.tracks; ++i) {
      prompts.choose("/m/" + std::to_string(i) + ".wav");
      addTrack(state, services);
    }
    EXPECT_EQ(gridHeightTwips(state.playlist), r.height) << r.tracks;
    // With no tracks no add runs, so the scroll-bar flag is not checked.
    if (r.tracks > 0) {
      EXPECT_EQ(state.playlist.scrollBar, r.scrollBar) << r.tracks;
    }
  }
}

// New asks Yes/No about a changed, named list. No leaves the list marked changed; the queued
// nullopt then cancels New's name box.
TEST_F(PlaylistTest, NoToTheSavePromptLeavesTheListChanged) {
  state.playlist.playlistName = "mine";
  state.playlist.playlistChanged = true;
  prompts.answer(Answer::No);
  prompts.enter(std::nullopt);
  newList(state, services);
  ASSERT_GE(prompts.shown().size(), 1u);
  EXPECT_EQ(prompts.shown()[0].text, "Save changes to playlist mine?");
  EXPECT_EQ(prompts.shown()[0].title, "Save Playlist?");
  EXPECT_EQ(prompts.shown()[0].buttons, Buttons::YesNo);
  EXPECT_TRUE(state.playlist.playlistChanged);
}

// Cancel keeps the program open. Yes followed by a cancelled name box also keeps it open. No
// closes it. The settings entry is written only when exit goes ahead.
TEST_F(PlaylistTest, ExitAsksAboutAChangedListAndItsCancelKeepsTheProgramOpen) {
  platform::MemorySettings settings;
  state.playlist.tracks = {"/m/a.wav"};
  state.playlist.playlistChanged = true;
  struct Row {
    Answer answer;
    std::optional<std::string> name;  // for the name box of a Yes
    bool closes;
  };
  for (const Row& r : {Row{Answer::Cancel, {}, false}, Row{Answer::Yes, std::nullopt, false},
                       Row{Answer::No, {}, true}}) {
    prompts.answer(r.answer);
    if (r.answer == Answer::Yes) prompts.enter(r.name);
    EXPECT_EQ(shell::requestExit(state, services, settings), r.closes);
    // If the last box was a message, it is the save question. After a Yes, the name box came last,
    // so the question is the second to last.
    EXPECT_EQ(prompts.shown().back().kind == "message" ? prompts.shown().back().buttons
                                                       : prompts.shown().end()[-2].buttons,
              Buttons::YesNoCancel);
    // settings lives across the rows, so only the No row, which closes, finds the entry.
    EXPECT_EQ(settings.has(shell::kSettingsApp, shell::kSettingsSection, shell::kUndoEnabledKey),
              r.closes);
  }
  // Every queued answer was used, so each row met exactly the boxes it expected.
  EXPECT_TRUE(prompts.allAnswersUsed());

  // Yes with a name saves the list and closes.
  prompts.answer(Answer::Yes);
  prompts.enter("kept");
  // Yes with a name saves into the data folder as kept.plf and closes.
  EXPECT_TRUE(shell::requestExit(state, services, settings));
  EXPECT_EQ(readList(dataFile("kept.plf")), Tracks{"/m/a.wav"});

  // An unchanged list is not asked about.
  const std::size_t asked = prompts.shown().size();
  // After the save the list is unchanged, so no box is shown.
  EXPECT_TRUE(shell::requestExit(state, services, settings));
  EXPECT_EQ(prompts.shown().size(), asked);
}

// Playing a list through the engine on a manual clock: each wait is 200 ms of audio and a tick.
// `onStart[k]` acts as the user does during the k-th track started.
class PlayThroughTest : public PlaylistTest {
 protected:
  // Routes services.stopPlayback to this fixture's player, so list commands that stop playback
  // reach the engine under test.
  PlayThroughTest() {
    services.stopPlayback = [this] { player.stop(state, services); };
  }

  // Silent stereo 16-bit audio at 8000 Hz: 4 bytes per frame, so one second is 8000 frames, or
  // 32,000 zero bytes.
  std::string wav(const std::string& name, double seconds = 1) {
    const auto frames = static_cast<std::size_t>(seconds * 8000);
    return dir.write(name, testing::canonicalWav(2, 8000, 16, testing::Bytes(frames * 4, 0)));
  }

  // Runs onStart's hook on the first wait of each track; started.size() - 1 is the 0-based count
  // of tracks started. It then advances the clock 200 ms and ticks the player while its timer is
  // on.
  void wait() {
    if (waitsOfTrack++ == 0) {
      if (auto it = onStart.find(static_cast<int>(started.size()) - 1); it != onStart.end())
        it->second();
    }
    device.advanceMs(200);
    if (state.playback.timerOn) (void)player.tick(state, services);
    // ASSERT only leaves wait(); the cap of 1000 waits (200 s of audio) stops a list that never
    // ends.
    ASSERT_LT(++waits, 1000) << "the list does not end";
  }
  void play() { startPlaying(state, services, tracks); }
  void stop() { player.stop(state, services); }
  void next() { player.next(state, services); }
  void previous() { player.previous(state, services); }

  // With the manual clock, time moves only through advanceMs.
  platform::NullSoundDevice device{platform::NullSoundDevice::Clock::Manual, 8000};
  platform::NullMediaLayer media;
  audio::Player player{device, media};
  std::vector<int> started;
  std::vector<std::string> paths;
  std::map<int, std::function<void()>> onStart;
  int waitsOfTrack = 0;
  int waits = 0;
  // The start callback records the row and path and resets waitsOfTrack, so the next wait runs
  // that track's hook.
  EngineTrackPlayer tracks{state, services, player, [this] { wait(); },
                           [this](int row, const std::string& path) {
                             started.push_back(row);
                             paths.push_back(path);
                             waitsOfTrack = 0;
                           }};
};

// Rows count from 1. Row 2 is missing, so it is skipped and never started. Two one-second tracks
// of five waits each give at least 10 waits. After the list, playingRow is 0, Start is enabled,
// and the document is the last track.
TEST_F(PlayThroughTest, PlaysEachRowInTurnAndSkipsAMissingOneWithAMessage) {
  const std::string gone = dir.path("gone.wav");
  state.playlist.tracks = {wav("a.wav"), gone, wav("b,c.wav")};
  play();
  EXPECT_EQ(started, (std::vector<int>{1, 3}));
  // Each second of sound played to its end (five 200 ms waits) before the next track.
  EXPECT_GE(waits, 10);
  EXPECT_EQ(paths.back(), dir.path("b,c.wav").string());
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{notFoundMessage(gone)});
  EXPECT_EQ(state.doc.filePath, dir.path("b,c.wav").string());
  EXPECT_EQ(state.playlist.playingRow, 0);
  EXPECT_TRUE(state.playlist.startEnabled);
  EXPECT_FALSE(state.playback.playlistActive);
}

// A row that cannot be played is named with why and skipped; the rows after it play.
TEST_F(PlayThroughTest, ARowThatCannotBeOpenedIsNamedWithItsReasonAndTheListPlaysOn) {
  // The missing file never reaches Open, so its started list lacks row 2. The other bad rows are
  // handed to Open and yield two messages each.
  struct Row {
    const char* name;
    std::function<std::string()> make;  // the path of row 2
    std::vector<int> started;           // rows handed to Open
    std::function<std::vector<std::string>(const std::string&)> messages;
  };
  const std::vector<Row> rows = {
      {"missing",
       [this] { return dir.path("gone.wav").string(); },
       {1, 3},
       [](const std::string& p) { return std::vector<std::string>{notFoundMessage(p)}; }},
      {"not RIFF",
       [this] { return dir.write("junk.wav", testing::Bytes(600, 0x5a)); },
       {1, 2, 3},
       [](const std::string& p) {
         return std::vector<std::string>{fileio::kNotValidWav,
                                         // The WAV reader's reason, then the importer's.
                                         notLoadedMessage(p,
                                                          "It has no RIFF/WAVE header. Format "
                                                          "not recognised.")};
       }},
      {"empty",
       [this] { return dir.write("empty.wav", {}); },
       {1, 2, 3},
       [](const std::string& p) {
         return std::vector<std::string>{fileio::kNotValidWav,
                                         notLoadedMessage(p, "The file is empty")};
       }},
      {"folder",
       [this] {
         std::filesystem::create_directories(dir.path("folder.wav"));
         return dir.path("folder.wav").string();
       },
       {1, 2, 3},
       [](const std::string& p) {
         return std::vector<std::string>{fileio::kNotValidWav,
                                         notLoadedMessage(p, "Is a directory")};
       }},
  };
  // The good files are written once and reused by every row.
  const std::string first = wav("first.wav"), last = wav("last.wav");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string bad = r.make();
    state.playlist.tracks = {first, bad, last};
    started.clear();
    paths.clear();
    prompts = {};
    waits = 0;
    play();
    EXPECT_EQ(started, r.started);
    EXPECT_EQ(paths.back(), last);
    EXPECT_EQ(prompts.messages(), r.messages(bad));
    // Both good rows played their second to the end.
    EXPECT_GE(waits, 10);
    EXPECT_EQ(state.doc.filePath, last);
    EXPECT_EQ(state.playlist.playingRow, 0);
    EXPECT_TRUE(state.playlist.startEnabled);
  }
  // The message is a header line and the path, then a newline and the reason. An empty reason adds
  // no newline.
  EXPECT_EQ(notLoadedMessage("/m/a.wav", "Why"),
            "Play list track could not be opened, skipped: /m/a.wav\nWhy");
  EXPECT_EQ(notLoadedMessage("/m/a.wav", ""),
            "Play list track could not be opened, skipped: /m/a.wav");
}

// onStart's keys count starts from 0, so the last key is the fifth start. Two-second tracks leave
// room for the hooks to run before a track ends.
TEST_F(PlayThroughTest, NextAndPreviousMoveWithinTheList) {
  state.playlist.tracks = {wav("1.wav", 2), wav("2.wav", 2), wav("3.wav", 2)};
  onStart = {{0, [this] { previous(); }},  // at row 1: nothing to go back to, row 1 plays on
             {1, [this] { next(); }},      // row 2 -> row 3
             {2, [this] { previous(); }},  // row 3 -> row 2
             {3, [this] { next(); }},      // row 2 -> row 3
             {4, [this] { next(); }}};     // the last row: it plays to its end
  play();
  EXPECT_EQ(started, (std::vector<int>{1, 2, 3, 2, 3}));
  EXPECT_EQ(state.playlist.playingRow, 0);
}

// The yield hook presses Next once while row 1 is opening (wait panel up). Row 1 therefore starts
// but never sounds: fewer than 15 waits, where all three rows would take 15.
TEST_F(PlayThroughTest, NextWhileATrackOpensMovesOnWithoutPlayingIt) {
  state.playlist.tracks = {wav("1.wav"), wav("2.wav"), wav("3.wav")};
  // As after an MP3: stopping it leaves the list going, so Next still counts while Open runs.
  state.doc.fileKind = "mp3";
  bool pressed = false;
  loop.onYield = [&] {
    if (state.waitPanelVisible && state.playlist.playingRow == 1 && !pressed) {
      pressed = true;
      next();
    }
  };
  play();
  EXPECT_TRUE(pressed);
  EXPECT_EQ(started, (std::vector<int>{1, 2, 3}));
  // Two seconds of sound: rows 2 and 3, not row 1.
  EXPECT_LT(waits, 15);
}

// Stop Playing inside row 1's first wait ends the list after that row. The device is then advanced
// at most 10 × 200 ms, with no ticks, until the track falls silent. The player's own stop in the
// second run ends both the track and the list.
TEST_F(PlayThroughTest, StopPlayingAndThePlayersStopEndTheList) {
  state.playlist.tracks = {wav("1.wav"), wav("2.wav")};
  onStart = {{0, [this] {
                EXPECT_FALSE(state.playlist.startEnabled);
                stopPlaying(state);
              }}};
  play();
  EXPECT_EQ(started, std::vector<int>{1});
  EXPECT_TRUE(state.playlist.startEnabled);
  // Stop Playing ends the list, not the track: row 1 sounds on to its end.
  EXPECT_TRUE(player.sounding());
  EXPECT_EQ(state.doc.filePath, state.playlist.tracks[0]);
  for (int i = 0; i < 10 && player.sounding(); ++i) device.advanceMs(200);
  EXPECT_FALSE(player.sounding());

  started.clear();
  onStart = {{0, [this] { stop(); }}};
  play();
  EXPECT_EQ(started, std::vector<int>{1});
  EXPECT_FALSE(player.sounding());
}

// Stop Playing while row 1 opens ends the list before anything sounds, leaving Start enabled and
// no row playing.
TEST_F(PlayThroughTest, StopPlayingWhileATrackOpensEndsTheListBeforeItPlays) {
  state.playlist.tracks = {wav("1.wav"), wav("2.wav")};
  loop.onYield = [&] {
    if (state.waitPanelVisible && state.playlist.playingRow == 1) stopPlaying(state);
  };
  play();
  EXPECT_EQ(started, std::vector<int>{1});
  EXPECT_FALSE(player.sounding());
  EXPECT_TRUE(state.playlist.startEnabled);
  EXPECT_EQ(state.playlist.playingRow, 0);
}

// An empty list starts no track and leaves Start enabled.
TEST_F(PlayThroughTest, AnEmptyListDoesNothing) {
  play();
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(state.playlist.startEnabled);
}

}  // namespace
}  // namespace kelvora::playlist
