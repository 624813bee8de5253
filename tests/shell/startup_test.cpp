// Start-up and exit with scripted answers, settings in memory and the real association writer
// aimed at a scratch data folder.

#include "shell/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>

#include "fileio/commands.h"
#include "shell/xdg_file_association.h"
#include "support/memory_settings.h"
#include "support/scripted_prompts.h"
#include "support/test_files.h"

namespace kelvora::shell {
namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

// The path holds no character the Exec line reserves, so it appears unquoted in the desktop entry
// checked below.
constexpr const char* kExecutable = "/opt/kelvora/bin/kelvora";

using testing::readText;

// Two channels of 16-bit samples, four samples in all: two frames and 8 data bytes, which is the
// audioBytes later tests expect.
testing::Bytes shortWav() {
  return testing::canonicalWav(2, 44100, 16, testing::le16({100, -100, 200, -200}));
}

// Each test gets a fresh state, scripted prompts, in-memory settings and a scratch folder; the
// association writes under that folder's "share" and records the cache tools it would run instead
// of running them.
class StartUpTest : public ::testing::Test {
 protected:
  StartUpResult start(const std::string& commandLine = "",
                      const std::vector<std::string>& errors = {}) {
    return startUp(state, services, settings, association, commandLine, errors);
  }
  // "<missing>" as the fallback tells an absent key apart from a stored empty value.
  std::string setting(const char* key) {
    return settings.get(kSettingsApp, kSettingsSection, key, "<missing>");
  }
  // Storing kRegLoadedKey as "TRUE" makes startUp treat the start as a later one, which skips
  // writing the association and skips showing the pending error.
  void markNotFirstRun() { settings.save(kSettingsApp, kSettingsSection, kRegLoadedKey, "TRUE"); }

  AppState state;
  platform::ScriptedPrompts prompts;
  platform::NoEventLoop loop;
  // services holds prompts and loop, so they must be declared above it, because members are
  // initialised in declaration order.
  platform::Services services{prompts, loop};
  platform::MemorySettings settings;
  testing::ScratchDir dir;
  std::vector<std::vector<std::string>> ran;  // the cache tools the association asked for
  // Declared after dir and ran: the constructor uses dir.path, and the lambda pushes into ran
  // through this.
  XdgFileAssociation association{
      kExecutable, dir.path("share"),
      [this](const std::vector<std::string>& argv) { ran.push_back(argv); }};
};

// Every field is first set away from its start value, so the test only passes if startUp resets
// each one.
TEST_F(StartUpTest, SetsTheStartValues) {
  markNotFirstRun();
  Document& doc = state.doc;
  doc.lengthSeconds = 7.5f;
  doc.channels = 1;
  doc.bitsPerSample = 8;
  doc.sampleRate = 8000;
  doc.tagArtist = doc.tagTitle = doc.tagAlbum = doc.tagGenre = "x";
  doc.tagTrack = "9";
  doc.samples.dimension(20);
  doc.samples[5] = 7;
  doc.lastWord = 20;
  doc.fileKind = "mp3";
  doc.modified = true;
  doc.docName = "old.wav";
  doc.pendingPath = "/tmp/old.wav";
  state.view.vScale = 5;
  state.view.spanMs = 70;
  state.view.viewStart = 12;
  state.undo.undoLabel = "Cut";
  state.playlist.playlistName = "mine";
  state.playlist.playlistChanged = true;
  state.texts.sampRate = "8000";

  const StartUpResult result = start();

  EXPECT_FALSE(result.showPlaylistPanel);
  EXPECT_FALSE(result.stoppedEarly);
  EXPECT_EQ(doc.lengthSeconds, 1.0f);
  EXPECT_EQ(doc.channels, 2);
  EXPECT_EQ(doc.bitsPerSample, 16);
  EXPECT_EQ(doc.sampleRate, 44100);
  for (const std::string* tag : {&doc.tagArtist, &doc.tagTitle, &doc.tagAlbum, &doc.tagGenre})
    EXPECT_EQ(*tag, "Unknown");
  EXPECT_EQ(doc.tagTrack, "1");
  // The buffer is re-dimensioned to kBlankUpper and cleared, so the 7 written at index 5 is gone.
  EXPECT_EQ(doc.samples.upper(), Document::kBlankUpper);
  EXPECT_EQ(doc.samples[5], 0);
  EXPECT_EQ(doc.lastWord, 0);
  EXPECT_EQ(doc.audioBytes, 0);
  EXPECT_EQ(doc.fileKind, "wav");
  EXPECT_FALSE(doc.modified);
  EXPECT_EQ(doc.docName, "Untitled");
  EXPECT_EQ(doc.pendingPath, "");
  EXPECT_EQ(state.view.vScale, 30);
  EXPECT_EQ(state.view.spanMs, 1000);
  EXPECT_EQ(state.view.viewStart, 0);
  EXPECT_EQ(state.undo.undoLabel, "Can't Undo");
  EXPECT_EQ(state.playlist.playlistName, "untitled");
  EXPECT_FALSE(state.playlist.playlistChanged);
  EXPECT_EQ(state.texts.sampRate, "44100");
  // A later start with no errors shows no message box.
  EXPECT_TRUE(prompts.shown().empty());
}

// With no mark stored, the start writes a MIME package and a desktop entry under the data folder
// and then stores the mark.
TEST_F(StartUpTest, FirstRunWritesThePlaylistAssociation) {
  start();

  EXPECT_EQ(setting(kRegLoadedKey), "TRUE");
  const std::string mime = readText(dir.path("share/mime/packages/kelvora-playlist.xml"));
  EXPECT_NE(mime.find("<mime-type type=\"application/x-kelvora-playlist\">"), std::string::npos);
  EXPECT_NE(mime.find("<glob pattern=\"*.plf\"/>"), std::string::npos);
  EXPECT_NE(mime.find("<comment>Play List for Kelvora</comment>"), std::string::npos);

  const std::string entry = readText(dir.path("share/applications/kelvora-playlist.desktop"));
  std::istringstream lines(entry);
  std::vector<std::string> keys;
  // Splitting the entry into lines lets each key be matched as a whole line, wherever it sits.
  for (std::string line; std::getline(lines, line);) keys.push_back(line);
  EXPECT_EQ(keys.front(), "[Desktop Entry]");
  EXPECT_NE(std::find(keys.begin(), keys.end(), "Exec=/opt/kelvora/bin/kelvora %f"), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "Icon=kelvorapanel"), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "MimeType=application/x-kelvora-playlist;"),
            keys.end());

  // Each cache tool is asked for once, the MIME one first, and each is given its own folder under
  // share.
  const std::vector<std::vector<std::string>> expected = {
      {"update-mime-database", dir.path("share/mime").string()},
      {"update-desktop-database", dir.path("share/applications").string()}};
  EXPECT_EQ(ran, expected);
  EXPECT_TRUE(prompts.shown().empty());
}

// Only the mark decides: removing the written files does not make a later start write them again.
TEST_F(StartUpTest, LaterStartsLeaveTheAssociationAlone) {
  start();
  std::filesystem::remove_all(dir.path("share"));
  ran.clear();

  AppState second;
  startUp(second, services, settings, association, "");

  EXPECT_FALSE(std::filesystem::exists(dir.path("share")));
  EXPECT_TRUE(ran.empty());

  // Deleting the settings value makes the next start write the association again.
  settings.remove(kSettingsApp, kSettingsSection, kRegLoadedKey);
  AppState third;
  startUp(third, services, settings, association, "");
  EXPECT_TRUE(std::filesystem::exists(dir.path("share/mime/packages/kelvora-playlist.xml")));
  EXPECT_EQ(setting(kRegLoadedKey), "TRUE");
}

TEST_F(StartUpTest, FirstRunShowsThePendingErrorAndStopsBeforeTheCommandLine) {
  const std::string wav = dir.write("Tone.wav", shortWav());
  settings.save(kSettingsApp, kSettingsSection, kUndoEnabledKey, "1");
  // modified is set so that finding it still true afterwards shows the start values were never
  // applied.
  state.doc.modified = true;

  // With two pending errors only one box appears, holding the last one, as a warning with an OK
  // button.
  const StartUpResult result =
      start(wav, {"Could not open the audio output", "No sound device was found"});

  EXPECT_TRUE(result.stoppedEarly);
  EXPECT_FALSE(result.showPlaylistPanel);
  ASSERT_EQ(prompts.shown().size(), 1u);
  const auto& box = prompts.shown().front();
  EXPECT_EQ(box.text, "No sound device was found");
  EXPECT_EQ(box.icon, Icon::Warning);
  EXPECT_EQ(box.buttons, Buttons::Ok);
  EXPECT_EQ(box.title, platform::kDefaultTitle);
  // The association and its mark are written before the error is shown.
  EXPECT_EQ(setting(kRegLoadedKey), "TRUE");
  EXPECT_TRUE(std::filesystem::exists(association.desktopEntryPath()));
  // Nothing after the error ran: no undo setting, no command-line file, no fresh name.
  EXPECT_FALSE(state.undo.undoEnabled);
  EXPECT_EQ(state.doc.filePath, "");
  EXPECT_EQ(state.doc.lastWord, 0);
  EXPECT_TRUE(state.doc.modified);
}

TEST_F(StartUpTest, LaterStartsDoNotReportStartupErrors) {
  markNotFirstRun();
  const std::string wav = dir.write("Tone.wav", shortWav());

  // A later start ignores the pending error and goes on to open the file from the command line.
  const StartUpResult result = start(wav, {"No sound device was found"});

  EXPECT_FALSE(result.stoppedEarly);
  EXPECT_TRUE(prompts.shown().empty());
  EXPECT_EQ(state.doc.filePath, wav);
}

TEST_F(StartUpTest, UndoSettingSetsTheCheckBoxAndUndo) {
  struct Case {
    std::optional<std::string> stored;
    bool checkedBefore;
    bool checked;
    bool undoEnabled;
  };
  // The stored text is trimmed and read as a number: 1 or 1.0 ticks the box, 0 clears it, and a
  // missing key ticks it.
  const Case cases[] = {
      {"1", false, true, true},
      {"0", true, false, false},
      {" 1 ", false, true, true},
      {"1.0", false, true, true},
      // Missing (a new user): the box ticked as the window lays it out, and undo on.
      {std::nullopt, true, true, true},
      {std::nullopt, false, true, true},
      // Not a number or a value the box cannot take: the box stays as it was and undo stays off.
      {"", true, true, false},
      {"abc", true, true, false},
      {"1abc", true, true, false},
      {"7", true, true, false},
      {"-1", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.value_or("<missing>"));
    AppState fresh;
    platform::MemorySettings store;
    // Each case marks a later start in its own store, so no first-run work or error box
    // interferes.
    store.save(kSettingsApp, kSettingsSection, kRegLoadedKey, "TRUE");
    if (c.stored) store.save(kSettingsApp, kSettingsSection, kUndoEnabledKey, *c.stored);
    fresh.undo.enableUndoChecked = c.checkedBefore;
    // undoEnabled starts true, so the cases that expect false show that startUp turned it off.
    fresh.undo.undoEnabled = true;

    startUp(fresh, services, store, association, "");

    EXPECT_EQ(fresh.undo.enableUndoChecked, c.checked);
    EXPECT_EQ(fresh.undo.undoEnabled, c.undoEnabled);
  }
}

// "UndoLimitMB" sets the history's limit; any other text leaves the default (0 until the first
// record works it out).
TEST_F(StartUpTest, UndoLimitSettingSetsTheHistorysLimit) {
  // The value is whole megabytes shifted left by 20, so 500 gives 524288000 bytes; 1048576, which
  // gives 2^40, is the largest accepted and 1048577 is refused, as are zero, negatives, fractions
  // and trailing letters.
  const std::pair<std::optional<std::string>, std::uint64_t> cases[] = {
      {"500", std::uint64_t{500} << 20},
      {" 1 ", std::uint64_t{1} << 20},
      {"1048576", std::uint64_t{1} << 40},
      {std::nullopt, 0},
      {"", 0},
      {"0", 0},
      {"-5", 0},
      {"1.5", 0},
      {"12abc", 0},
      {"1048577", 0},
  };
  for (const auto& [stored, limit] : cases) {
    SCOPED_TRACE(stored.value_or("<missing>"));
    AppState fresh;
    platform::MemorySettings store;
    store.save(kSettingsApp, kSettingsSection, kRegLoadedKey, "TRUE");
    if (stored) store.save(kSettingsApp, kSettingsSection, kUndoLimitKey, *stored);
    startUp(fresh, services, store, association, "");
    EXPECT_EQ(fresh.undo.limitBytes, limit);
  }
}

// Every double quote becomes a space before the ends are trimmed, so /a/"b".wav keeps its inner
// spaces as "/a/ b .wav", and letter case is never changed.
TEST(CommandLinePath, QuotesBecomeSpacesAndTheEndsAreTrimmedKeepingCase) {
  struct Case {
    const char* commandLine;
    const char* path;
  };
  const Case cases[] = {
      {"\"/home/Ann/Takes/Mixed Case.WAV\"", "/home/Ann/Takes/Mixed Case.WAV"},
      {"  /a/B.aif  ", "/a/B.aif"},
      {"/a/\"b\".wav", "/a/ b .wav"},
      {"\"\"", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(commandLinePath(c.commandLine), c.path) << c.commandLine;
}

// Extensions match whatever their case (.WAV, .Aif, .AIFF, .aifc, .Wave), and the name and caption
// come from the path exactly as it was given.
TEST_F(StartUpTest, QuotedMixedCaseFilesOpenUnderTheirOwnName) {
  markNotFirstRun();
  std::filesystem::create_directory(dir.path("Takes"));
  struct Case {
    std::string name;
    testing::Bytes bytes;
    std::int64_t audioBytes;
  };
  // The last field is the expected data size: eight bytes for the WAV and plain AIFF files, four
  // for the two-sample AIFC with "NONE" compression.
  const Case cases[] = {
      {"Takes/Mixed Case.WAV", shortWav(), 8},
      {"Takes/Song.Aif", testing::aiff(2, 44100, 16, {0, 1, 0, 2, 0, 3, 0, 4}), 8},
      {"Takes/Long Name.AIFF", testing::aiff(2, 44100, 16, {0, 1, 0, 2, 0, 3, 0, 4}), 8},
      {"Takes/take.aifc", testing::aiff(2, 44100, 16, {0, 1, 0, 2}, "NONE"), 4},
      {"Takes/wave.Wave", shortWav(), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write(c.name, c.bytes);
    AppState fresh;

    const StartUpResult result =
        startUp(fresh, services, settings, association, "\"" + path + "\"");

    EXPECT_FALSE(result.showPlaylistPanel);
    EXPECT_EQ(fresh.doc.filePath, path);
    EXPECT_EQ(fresh.doc.docName, std::filesystem::path(path).filename().string());
    EXPECT_EQ(fresh.texts.caption, fileCaption(path));
    EXPECT_EQ(fresh.doc.audioBytes, c.audioBytes);
    EXPECT_EQ(fresh.doc.pendingPath, "");
    EXPECT_FALSE(fresh.doc.modified);
  }
  EXPECT_TRUE(prompts.shown().empty());
}

// A .PLF path does not have to exist; it is handed back for the playlist panel instead of being
// opened.
TEST_F(StartUpTest, PlaylistPathAsksForThePlaylistPanel) {
  markNotFirstRun();
  const std::string path = dir.path("Lists/Road Trip.PLF").string();

  const StartUpResult result = start("\"" + path + "\"");

  EXPECT_TRUE(result.showPlaylistPanel);
  EXPECT_EQ(result.playlistPath, path);
  EXPECT_EQ(state.doc.filePath, "");
  EXPECT_TRUE(prompts.shown().empty());

  // The path is used up: the next Open asks for its file, and a cancelled dialog keeps the
  // document as it was.
  EXPECT_EQ(state.doc.pendingPath, "");
  // A changed sample lets the test show that the cancelled Open left the document untouched.
  state.doc.samples[3] = 77;
  // choose(nullopt) scripts the file dialog as cancelled.
  prompts.choose(std::nullopt);
  EXPECT_EQ(fileio::open(state, services), fileio::OpenResult::Cancelled);
  ASSERT_EQ(prompts.shown().size(), 1u);
  EXPECT_EQ(prompts.shown()[0].kind, "open");
  EXPECT_EQ(state.doc.fileKind, "wav");
  EXPECT_EQ(state.doc.samples[3], 77);
}

// Unknown extensions and a quoted blank path leave a fresh Untitled document and nothing pending.
TEST_F(StartUpTest, OtherPathsAreIgnored) {
  markNotFirstRun();
  for (const char* commandLine :
       {"/music/song.mp3", "/notes/readme.txt", "/video/clip.WMV", "\"  \""}) {
    SCOPED_TRACE(commandLine);
    AppState fresh;

    const StartUpResult result = startUp(fresh, services, settings, association, commandLine);

    EXPECT_FALSE(result.showPlaylistPanel);
    EXPECT_FALSE(result.stoppedEarly);
    EXPECT_EQ(fresh.doc.filePath, "");
    EXPECT_EQ(fresh.doc.docName, "Untitled");
    // Left in place, the path would be opened by the next Open instead of the dialog.
    EXPECT_EQ(fresh.doc.pendingPath, "");
  }
  EXPECT_TRUE(prompts.shown().empty());
}

TEST(RequestExit, SavePromptDecidesWhetherTheWindowClosesAndTheUndoSettingIsWritten) {
  struct Case {
    const char* name;
    bool modified;
    std::optional<Answer> answer;
    std::optional<std::string> saveAs;  // the name chosen in the save dialog, after Yes
    bool checked;
    bool closes;
    const char* stored;  // "UndoEnabled" afterwards
  };
  // "before" means the exit was called off and the undo setting was left unwritten; a close writes
  // "1" or "0" from the check box.
  const Case cases[] = {
      {"unmodified, ticked", false, std::nullopt, std::nullopt, true, true, "1"},
      {"unmodified, cleared", false, std::nullopt, std::nullopt, false, true, "0"},
      {"No", true, Answer::No, std::nullopt, true, true, "1"},
      {"Cancel", true, Answer::Cancel, std::nullopt, false, false, "before"},
      {"Yes, save dialog cancelled", true, Answer::Yes, std::nullopt, false, false, "before"},
      {"Yes, saved", true, Answer::Yes, "saved.wav", false, true, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir dir;
    AppState state;
    platform::ScriptedPrompts prompts;
    platform::NoEventLoop loop;
    platform::Services services{prompts, loop};
    platform::MemorySettings settings;
    settings.save(kSettingsApp, kSettingsSection, kUndoEnabledKey, "before");
    state.doc.modified = c.modified;
    state.undo.enableUndoChecked = c.checked;
    if (c.answer) prompts.answer(*c.answer);
    // Only a Yes leads to the save dialog, so only then is a file choice scripted; nullopt cancels
    // that dialog.
    if (c.answer == Answer::Yes)
      prompts.choose(c.saveAs ? std::optional(dir.path(*c.saveAs).string()) : std::nullopt);

    EXPECT_EQ(requestExit(state, services, settings), c.closes);

    EXPECT_EQ(settings.get(kSettingsApp, kSettingsSection, kUndoEnabledKey, ""), c.stored);
    EXPECT_EQ(state.doc.closeCancelled, !c.closes);
    EXPECT_EQ(prompts.unexpected(), 0);
    // Each scripted answer must have been used up, so no prompt was skipped.
    EXPECT_TRUE(prompts.allAnswersUsed());
    if (c.modified) {
      ASSERT_FALSE(prompts.shown().empty());
      // The space before the question mark is part of the expected prompt text.
      EXPECT_EQ(prompts.shown().front().text, "Do you want to save changes to Untitled ?");
      EXPECT_EQ(prompts.shown().front().title, "Save Changes?");
    } else {
      EXPECT_TRUE(prompts.shown().empty());
    }
    if (c.saveAs) {
      EXPECT_TRUE(std::filesystem::exists(dir.path(*c.saveAs)));
    }
  }
}

// The files opened last are written at exit and come back at the next start, in order.
TEST_F(StartUpTest, RecentFilesComeBackAtTheNextStart) {
  markNotFirstRun();
  state.recentFiles = {"/m/b.wav", "/m/a b.aif"};
  // A fresh state is unmodified, so requestExit closes without prompting and writes the recent
  // files.
  ASSERT_TRUE(requestExit(state, services, settings));
  AppState next;
  ASSERT_FALSE(startUp(next, services, settings, association, "").stoppedEarly);
  EXPECT_EQ(next.recentFiles, state.recentFiles);
}

// Lines split on newlines, empty ones are dropped and only the first ten are kept.
TEST(RecentFilesSetting, OnePathALineAtMostTenEmptyLinesSkipped) {
  EXPECT_TRUE(recentFilesFrom("").empty());
  EXPECT_EQ(recentFilesFrom("/a.wav\n\n/b c.wav\n"),
            (std::vector<std::string>{"/a.wav", "/b c.wav"}));
  std::string eleven;
  for (int i = 0; i < 11; ++i) {
    // Piece by piece: GCC 12 at -O3 takes "/" + a temporary for an overlapping copy.
    eleven += '/';
    eleven += std::to_string(i);
    eleven += ".wav\n";
  }
  const auto ten = recentFilesFrom(eleven);
  ASSERT_EQ(ten.size(), 10u);
  EXPECT_EQ(ten.back(), "/9.wav");
  // recentFilesText joins paths with newlines and adds no trailing one, which is why "\n/10.wav\n"
  // rebuilds the original text.
  EXPECT_EQ(recentFilesText(ten) + "\n/10.wav\n", eleven);
}

}  // namespace
}  // namespace kelvora::shell
