// The undo store with one step: the record as the one step before a change, its failures, and
// Undo reading it back (also when it is missing, short, damaged, tampered with, or something else
// was put at its name); each run's folder of records.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "document/undo.h"
#include "edit/edit_fixture.h"

namespace kelvora::document {
namespace {

using testing::ramp;
using testing::Words;

std::string fileText(const std::string& path) {
  const auto bytes = testing::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

class Undo : public testing::EditTest {};

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// The newest step's record in the history's folder.
std::string newestRecord(const AppState& state) {
  return state.undo.folder + "/" + state.undo.undoSteps.back().record;
}

// A store of four words is recorded whole (the region covers all of it): exactly four words,
// in a file only the user may read.
TEST_F(Undo, RecordOfFourWordsHoldsThemAll) {
  enableUndo();
  load(16, 2, Words{0, -32768, 32767, 5});
  mark(0, 2, true, true);
  run("silence");
  RecordReader record(newestRecord(state));
  ASSERT_EQ(record.error(), "");
  EXPECT_EQ(record.header().words, 4u);
  EXPECT_EQ(record.header().restores.lastWord, 3);
  Words words(4);
  EXPECT_EQ(record.read(words.data()), "");
  EXPECT_EQ(words, (Words{0, -32768, 32767, 5}));
  EXPECT_EQ(modeOf(newestRecord(state)), S_IFREG | 0600);
  EXPECT_EQ(state.undo.undoLabel, "Undo Silence");
  EXPECT_EQ(state.undo.undoTooltip, "Undo Silence");
}

// A region edit records only the words it changed, not the store.
TEST_F(Undo, RegionEditRecordsOnlyItsWords) {
  enableUndo();
  load(16, 2, ramp(100000, 3, 7));
  mark(50000, 100, true, true);
  run("silence");
  RecordReader record(newestRecord(state));
  ASSERT_EQ(record.error(), "");
  EXPECT_LE(record.header().words, 101u);
  EXPECT_GE(record.header().at, 50000u);
  EXPECT_LT(state.undo.undoSteps.back().bytes, 1000u);
}

TEST(UndoChecksum, AnyOneWordChangedChangesIt) {
  Words words = ramp(1001, 5);
  const std::uint64_t sum = wordsChecksum(words.data(), words.size());
  for (std::size_t i : {std::size_t{0}, std::size_t{17}, std::size_t{500}, std::size_t{1000}}) {
    Words changed = words;
    changed[i] ^= 0x4000;
    EXPECT_NE(wordsChecksum(changed.data(), changed.size()), sum) << i;
  }
  EXPECT_NE(wordsChecksum(words.data(), words.size() - 1), sum);
}

TEST_F(Undo, CutThenUndoRestoresAndASecondUndoDoesNothing) {
  load(16, 2, ramp(50));
  enableUndo();
  mark(10, 8, true, true);
  run("cut");
  ASSERT_EQ(state.doc.lastWord, 41);
  EXPECT_EQ(undo(state, services), UndoResult::Restored);
  EXPECT_EQ(store(), ramp(50));
  EXPECT_EQ(state.doc.lastWord, 49);
  EXPECT_EQ(state.doc.audioBytes, 100);
  EXPECT_EQ(state.undo.undoLabel, kCantUndo);
  EXPECT_EQ(state.undo.undoTooltip, kCantUndo);
  EXPECT_EQ(undo(state, services), UndoResult::NothingToDo);
  EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(Undo, SwitchedOffWritesNothingAndKeepsTheLabel) {
  load(16, 2, ramp(50));
  enableUndo();
  state.undo.undoEnabled = false;
  mark(10, 8, true, true);
  run("cut");
  EXPECT_TRUE(std::filesystem::is_empty(state.undo.folder));
  EXPECT_EQ(state.undo.undoLabel, kCantUndo);
}

// Each undoable command takes exactly one snapshot, before it changes the store.
TEST_F(Undo, EveryUndoableCommandSnapshotsTheStoreBeforeItsChange) {
  const std::pair<const char*, const char*> commands[] = {{"cut", "Undo Cut"},
                                                          {"paste", "Undo Paste"},
                                                          {"pasteinsert", "Undo Paste Insert"},
                                                          {"pastemix", "Undo Paste Mix"},
                                                          {"silence", "Undo Silence"},
                                                          {"fadein", "Undo Fade In"},
                                                          {"fadeout", "Undo Fade Out"},
                                                          {"filter", "Undo Smooth"}};
  for (const auto& [word, label] : commands) {
    load(16, 2, ramp(60, 3));
    enableUndo();
    state.undo.undoLabel = kCantUndo;
    state.copy.words = Words(9, 1000);
    state.copy.copyTag = CopyTag::Stereo16;
    state.copy.copyLength = 8;
    mark(20, 8, true, true);
    run(word);
    EXPECT_EQ(state.undo.undoLabel, label) << word;
    ASSERT_EQ(undo(state, services), UndoResult::Restored) << word;
    EXPECT_EQ(store(), ramp(60, 3)) << word;
  }
  // Copy and zoom take none.
  state.undo.undoLabel = kCantUndo;
  run("copy");
  run("zoom");
  EXPECT_EQ(state.undo.undoLabel, kCantUndo);
}

TEST_F(Undo, SnapshotThatCannotBeWrittenIsNoUndoAndIsToldOnce) {
  load(16, 2, ramp(50));
  enableUndo();
  mark(10, 8, true, true);
  run("silence");
  ASSERT_EQ(state.undo.undoLabel, "Undo Silence");
  state.undo.folder = scratch.path("missing-folder").string();
  prompts.answer(platform::Answer::Ok);
  run("fadein");
  run("fadeout");
  EXPECT_EQ(state.undo.undoLabel, kCantUndo);
  const auto shown = prompts.messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind(kUndoUnavailable, 0), 0u) << shown[0];
  EXPECT_EQ(undo(state, services), UndoResult::NothingToDo);
}

TEST_F(Undo, TheWindowsCloseBoxUndoesNothing) {
  load(16, 2, ramp(50));
  enableUndo();
  mark(10, 8, true, true);
  run("cut");
  EXPECT_EQ(openUndoWindow(state), "Undo Cut");
  closeUndoWindow(state);
  EXPECT_EQ(finishUndoWindow(state, services), UndoResult::NothingToDo);
  EXPECT_EQ(state.doc.lastWord, 41);
  EXPECT_EQ(state.undo.undoLabel, "Undo Cut");
}

// The check box takes effect when the window closes; the label, not the caption, decides.
TEST_F(Undo, SwitchingOffThenPressingInTheSameVisitStillUndoes) {
  load(16, 2, ramp(50));
  enableUndo();
  mark(10, 8, true, true);
  run("cut");
  openUndoWindow(state);
  state.undo.enableUndoChecked = false;
  pressUndoButton(state);
  closeUndoWindow(state);
  EXPECT_FALSE(state.undo.undoEnabled);
  EXPECT_EQ(finishUndoWindow(state, services), UndoResult::Restored);
  EXPECT_EQ(store(), ramp(50));
  // Off: the button reads "Can't Undo" and no snapshot is taken.
  EXPECT_EQ(openUndoWindow(state), kCantUndo);
  EXPECT_FALSE(state.undo.enableUndoChecked);
  closeUndoWindow(state);
  run("cut");
  EXPECT_EQ(state.undo.undoLabel, kCantUndo);
}

// What is at the record's name before it is written, or what becomes of it between the record
// and Undo. Links point to "victim.txt", a file of the user's, or to "absent.txt"; neither may
// be written or created, and nothing read through a link (to a copy of the snapshot), from a FIFO
// or from a file that fails its check is applied.
struct UndoFileCase {
  const char* name;
  std::function<void(const testing::ScratchDir&, const std::string&)> before;  // the snapshot
  std::function<void(const testing::ScratchDir&, const std::string&)> after;   // it, before Undo
  UndoResult result;
  bool needsRoot = false;  // giving a file away
};

void PrintTo(const UndoFileCase& c, std::ostream* os) {
  *os << c.name;
}

void replaceText(const std::string& path, const std::function<void(std::string&)>& change) {
  std::string text = fileText(path);
  change(text);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

const UndoFileCase kUndoFiles[] = {
    {"Missing",
     {},
     [](auto&, const std::string& path) { std::filesystem::remove(path); },
     UndoResult::Failed},
    {"Short",
     {},
     [](auto&, const std::string& path) {
       std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
     },
     UndoResult::Failed},
    {"Empty",
     {},
     [](auto&, const std::string& path) { std::filesystem::resize_file(path, 0); },
     UndoResult::Failed},
    {"Damaged",
     {},
     [](auto&, const std::string& path) {
       std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
       f.seekp(100);
       f.write("zz", 2);
     },
     UndoResult::Failed},
    // A well-formed record that is not what was written.
    {"OneWordChanged",
     {},
     [](auto&, const std::string& path) {
       replaceText(path, [](std::string& text) { text[text.size() - 3] ^= 0x10; });
     },
     UndoResult::Failed},
    {"OneWordMore",
     {},
     [](auto&, const std::string& path) {
       replaceText(path, [](std::string& t) { t += std::string(2, '\7'); });
     },
     UndoResult::Failed},
    {"NoHeader",
     {},
     [](auto&, const std::string& path) {
       replaceText(path, [](std::string& text) { text.erase(0, 8); });
     },
     UndoResult::Failed},
    {"LinkAtReadTime",
     {},
     [](const testing::ScratchDir& dir, const std::string& path) {
       std::filesystem::rename(path, dir.path("copy.txt"));
       std::filesystem::create_symlink(dir.path("copy.txt"), path);
     },
     UndoResult::Failed},
    {"FifoAtReadTime",
     {},
     [](auto&, const std::string& path) {
       std::filesystem::remove(path);
       ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
     },
     UndoResult::Failed},
    {"AnotherUsersFile",
     {},
     [](auto&, const std::string& path) {
       ASSERT_EQ(::chown(path.c_str(), ::geteuid() + 1, ::getegid()), 0);
     },
     UndoResult::Failed,
     true},
    {"LinkAtWriteTime",
     [](const testing::ScratchDir& dir, const std::string& path) {
       std::filesystem::create_symlink(dir.path("victim.txt"), path);
     },
     {},
     UndoResult::Restored},
    {"LinkToNothingAtWriteTime",
     [](const testing::ScratchDir& dir, const std::string& path) {
       std::filesystem::create_symlink(dir.path("absent.txt"), path);
     },
     {},
     UndoResult::Restored},
    {"FifoAtWriteTime",
     [](auto&, const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
     {},
     UndoResult::Restored},
    {"ReadableByAllAtWriteTime",
     [](const testing::ScratchDir& dir, const std::string& path) {
       dir.write(std::filesystem::path(path).filename().string(), testing::Bytes{'x'});
       std::filesystem::permissions(path, std::filesystem::perms::all);
     },
     {},
     UndoResult::Restored},
};

class UndoFile : public testing::EditTest, public ::testing::WithParamInterface<UndoFileCase> {};

TEST_P(UndoFile, IsOnlyEverTheUsersOwnCheckedFile) {
  const UndoFileCase& c = GetParam();
  if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  load(16, 2, ramp(5000, 7));
  enableUndo();
  const std::string victim = scratch.write("victim.txt", testing::Bytes{'k', 'e', 'e', 'p'});
  // The first record of a history is "1.rec".
  if (c.before) c.before(scratch, scratch.path("1.rec").string());
  mark(10, 8, true, true);
  run("cut");
  ASSERT_EQ(state.undo.undoLabel, "Undo Cut");
  ASSERT_EQ(newestRecord(state), scratch.path("1.rec").string());
  EXPECT_EQ(modeOf(newestRecord(state)), S_IFREG | 0600);
  const Words afterCut = store();
  if (c.after) c.after(scratch, newestRecord(state));
  prompts.answer(platform::Answer::Ok);

  EXPECT_EQ(undo(state, services), c.result);
  if (c.result == UndoResult::Restored) {
    EXPECT_EQ(store(), ramp(5000, 7));
    EXPECT_EQ(state.undo.undoLabel, kCantUndo);
    EXPECT_TRUE(prompts.messages().empty());
  } else {
    EXPECT_EQ(store(), afterCut);
    EXPECT_EQ(state.doc.lastWord, 4991);
    EXPECT_EQ(state.undo.undoLabel, "Undo Cut");
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.messages()[0].rfind("Nothing was undone: ", 0), 0u) << prompts.messages()[0];
  }
  EXPECT_FALSE(state.waitPanelVisible);
  EXPECT_EQ(fileText(victim), "keep");
  EXPECT_FALSE(std::filesystem::exists(scratch.path("absent.txt")));
}

INSTANTIATE_TEST_SUITE_P(Rows, UndoFile, ::testing::ValuesIn(kUndoFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Each run keeps its records in a folder of its own, locked while it runs: a second run's start
// leaves the first's folder alone, and removes only those whose lock is free (a run that died).
TEST(UndoFolders, OnlyThoseOfEndedRunsAreRemoved) {
  testing::ScratchDir dir;
  const std::filesystem::path data = dir.path("data");
  std::optional<UndoFolder> first(std::in_place, data);
  ASSERT_EQ(first->error(), "");
  ASSERT_FALSE(first->path().empty());
  const std::string firstPath = first->path();
  // A run that died: its folder's lock is free.
  const std::filesystem::path dead = data / "undo" / "run-dead01";
  std::filesystem::create_directories(dead);
  dir.write("data/undo/run-dead01/1.rec", testing::Bytes{'1'});
  // Not a run's folder: left alone.
  dir.write("data/undo/notes.txt", testing::Bytes{'1'});

  // The second run holds its lock from another process, as a second editor would.
  int ready[2];
  int release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t other = ::fork();
  if (other == 0) {
    UndoFolder second(data);
    const char told = second.path().empty() ? '0' : '1';
    (void)!::write(ready[1], &told, 1);
    char c = 0;
    (void)!::read(release[0], &c, 1);
    ::_exit(0);
  }
  char told = 0;
  ASSERT_EQ(::read(ready[0], &told, 1), 1);
  EXPECT_EQ(told, '1');
  EXPECT_TRUE(std::filesystem::exists(firstPath));
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_TRUE(std::filesystem::exists(data / "undo" / "notes.txt"));

  // While both run, neither start removes the other's folder.
  removeEndedUndoFolders(data);
  std::size_t runs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(data / "undo"))
    runs += entry.path().filename().string().rfind("run-", 0) == 0 ? 1 : 0;
  EXPECT_EQ(runs, 2u);

  // The first ends and takes its folder with it; the second's goes once it has ended.
  first.reset();
  EXPECT_FALSE(std::filesystem::exists(firstPath));
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  removeEndedUndoFolders(data);
  for (const auto& entry : std::filesystem::directory_iterator(data / "undo"))
    EXPECT_NE(entry.path().filename().string().rfind("run-", 0), 0u) << entry.path();
  removeEndedUndoFolders(dir.path("missing"));  // no folder: nothing to do, no failure
}

}  // namespace
}  // namespace kelvora::document
