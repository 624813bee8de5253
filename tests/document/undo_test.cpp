// The undo store: the file's text, the snapshot as the one step before a change, its failures,
// and Undo reading the file back (also when the file is missing, short, damaged, tampered with,
// or something else was put at its name).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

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

// The header line (count and the FNV-1a checksum of the words), then four lines. Also over the
// longer file of an earlier snapshot: nothing of it is left behind. Only the user may read it.
TEST_F(Undo, SnapshotOfFourWordsWritesItsHeaderAndFourLines) {
  enableUndo();
  load(16, 2, ramp(5000, 3));
  mark(0, 2, true, true);
  run("silence");
  load(16, 2, Words{0, -32768, 32767, 5});
  mark(0, 2, true, true);
  run("silence");
  EXPECT_EQ(fileText(state.undo.undoFile),
            "kelvora-undo 4 49e32f0a89b403c9\r\n0\r\n-32768\r\n32767\r\n5\r\n");
  EXPECT_EQ(modeOf(state.undo.undoFile), S_IFREG | 0600);
  EXPECT_EQ(state.undo.undoLabel, "Undo Silence");
  EXPECT_EQ(state.undo.undoTooltip, "Undo Silence");
  EXPECT_EQ(state.undo.undoLength, 3);
}

TEST(UndoText, EveryWordReadsBack) {
  Words all(65536);
  for (int i = 0; i < 65536; ++i) all[i] = static_cast<std::int16_t>(i - 32768);
  std::string text(all.size() * kMaxUndoLine, '\0');
  text.resize(formatUndoText(all.data(), all.size(), text.data()));
  Words back(all.size());
  const ParsedWords parsed = parseUndoText(text.data(), text.size(), back.data(), back.size());
  EXPECT_EQ(parsed.count, all.size());
  EXPECT_FALSE(parsed.damaged);
  EXPECT_EQ(back, all);
}

TEST(UndoText, BlanksAndLineEndsSeparateNumbers) {
  const std::string text = "  12 \r\n-3\n\t+4\r\n 32767";
  Words back(4);
  const ParsedWords parsed = parseUndoText(text.data(), text.size(), back.data(), 4);
  EXPECT_EQ(parsed.count, 4u);
  EXPECT_EQ(back, (Words{12, -3, 4, 32767}));
}

TEST(UndoText, OutOfRangeOrNotANumberIsDamage) {
  for (const std::string text : {"1\r\n32768\r\n", "1\r\nx\r\n", "1\r\n12a\r\n", "1\r\n-\r\n"}) {
    Words back(2);
    const ParsedWords parsed = parseUndoText(text.data(), text.size(), back.data(), 2);
    EXPECT_EQ(parsed.count, 1u) << text;
    EXPECT_TRUE(parsed.damaged) << text;
  }
}

TEST(UndoText, HeaderReadsBackAndAnythingElseIsNoHeader) {
  char text[kMaxUndoHeader];
  const std::size_t n = formatUndoHeader(123456789, 0x0123456789abcdefu, text);
  UndoHeader header;
  EXPECT_EQ(parseUndoHeader(text, n, header), n);
  EXPECT_EQ(header.words, 123456789u);
  EXPECT_EQ(header.checksum, 0x0123456789abcdefu);
  for (const std::string bad :
       {"0\r\n1\r\n", "kelvora-undo 4 49e32f0a89b403c9", "kelvora-undo 4 49e32f0a89b403c9\n",
        "kelvora-undo 4 49e32f0a89b403c\r\n", "kelvora-undo x 49e32f0a89b403c9\r\n",
        "kelvora-undo -4 49e32f0a89b403c9\r\n", "kelvora-undo  4 49e32f0a89b403c9\r\n",
        "kelvora-undone 4 49e32f0a89b403c9\r\n"}) {
    EXPECT_EQ(parseUndoHeader(bad.data(), bad.size(), header), 0u) << bad;
  }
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
  EXPECT_FALSE(std::filesystem::exists(state.undo.undoFile));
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
  state.undo.undoFile = scratch.path("missing-folder/tempdata.txt").string();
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

// What is at the undo file's name before the snapshot, or what becomes of it between the snapshot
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
    // Well-formed text that is not what was written.
    {"OneWordChanged",
     {},
     [](auto&, const std::string& path) {
       replaceText(path,
                   [](std::string& text) { text.replace(text.find("\r\n0\r\n") + 2, 1, "1"); });
     },
     UndoResult::Failed},
    {"OneWordMore",
     {},
     [](auto&, const std::string& path) {
       replaceText(path, [](std::string& t) { t += "7\r\n"; });
     },
     UndoResult::Failed},
    {"NoHeader",
     {},
     [](auto&, const std::string& path) {
       replaceText(path, [](std::string& text) { text.erase(0, text.find('\n') + 1); });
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
  if (c.before) c.before(scratch, state.undo.undoFile);
  mark(10, 8, true, true);
  run("cut");
  ASSERT_EQ(state.undo.undoLabel, "Undo Cut");
  EXPECT_EQ(modeOf(state.undo.undoFile), S_IFREG | 0600);
  const Words afterCut = store();
  if (c.after) c.after(scratch, state.undo.undoFile);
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

// The batch tool's undo files of runs that were killed go; those of running processes, the
// editor's own and other files stay.
TEST(BatchUndoFiles, ThoseOfEndedProcessesAreRemoved) {
  testing::ScratchDir dir;
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::filesystem::path folder = dir.path("");
  EXPECT_EQ(batchUndoFilePath(folder, 42), folder / "tempdata-cli-42.txt");
  const std::vector<std::string> kept = {batchUndoFilePath(folder, 1).filename().string(),
                                         batchUndoFilePath(folder, ::getpid()).filename().string(),
                                         "tempdata.txt",
                                         "tempdata-cli-" + std::to_string(ended) + ".txt.bak",
                                         "tempdata-cli-x" + std::to_string(ended) + ".txt"};
  for (const auto& name : kept) dir.write(name, testing::Bytes{'1'});
  dir.write(batchUndoFilePath(folder, ended).filename().string(), testing::Bytes{'1'});

  removeStaleBatchUndoFiles(folder);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
  removeStaleBatchUndoFiles(folder / "missing");  // no folder: nothing to do, no failure
}

}  // namespace
}  // namespace kelvora::document
