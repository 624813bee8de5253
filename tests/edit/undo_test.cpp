// The undo store: the file's text, the snapshot as the one step before a change, its failures,
// and Undo reading the file back (also when the file is missing, short or damaged).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "edit/undo.h"
#include "edit_fixture.h"

namespace kelvora::edit {
namespace {

using testing::ramp;
using testing::Words;

// Reads the undo file whole, so that line ends and any leftover bytes are compared exactly.
std::string fileText(const std::string& path) {
  const auto bytes = testing::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

class Undo : public testing::EditTest {};

// Also over the longer file of an earlier snapshot: nothing of it is left behind.
TEST_F(Undo, SnapshotOfFourWordsWritesFourLines) {
  // The first run writes a snapshot of 5000 words. The second run's file must then hold just four
  // lines, with nothing of the first left.
  enableUndo();
  load(16, 2, ramp(5000, 3));
  mark(0, 2, true, true);
  run("silence");
  load(16, 2, Words{0, -32768, 32767, 5});
  mark(0, 2, true, true);
  run("silence");
  // One decimal number per word, each ending in CR LF, including both extremes of the 16-bit
  // range.
  EXPECT_EQ(fileText(state.undo.undoFile), "0\r\n-32768\r\n32767\r\n5\r\n");
  EXPECT_EQ(state.undo.undoLabel, "Undo Silence");
  EXPECT_EQ(state.undo.undoTooltip, "Undo Silence");
  // The last index of the four words.
  EXPECT_EQ(state.undo.undoLength, 3);
}

TEST(UndoText, EveryWordReadsBack) {
  Words all(65536);
  // All 65536 values from -32768 to 32767.
  for (int i = 0; i < 65536; ++i) all[i] = static_cast<std::int16_t>(i - 32768);
  // kMaxUndoLine bytes per word is room enough; the text is cut down to the length formatUndoText
  // returns.
  std::string text(all.size() * kMaxUndoLine, '\0');
  text.resize(formatUndoText(all.data(), all.size(), text.data()));
  Words back(all.size());
  const ParsedWords parsed = parseUndoText(text.data(), text.size(), back.data(), back.size());
  EXPECT_EQ(parsed.count, all.size());
  EXPECT_FALSE(parsed.damaged);
  EXPECT_EQ(back, all);
}

TEST(UndoText, BlanksAndLineEndsSeparateNumbers) {
  // Leading blanks, tabs, a bare LF and a plus sign are all accepted, and the last number needs no
  // line end.
  const std::string text = "  12 \r\n-3\n\t+4\r\n 32767";
  Words back(4);
  const ParsedWords parsed = parseUndoText(text.data(), text.size(), back.data(), 4);
  EXPECT_EQ(parsed.count, 4u);
  EXPECT_EQ(back, (Words{12, -3, 4, 32767}));
}

TEST(UndoText, OutOfRangeOrNotANumberIsDamage) {
  // Each text's second entry is out of range or not a whole number. Parsing keeps the first word
  // and flags the damage.
  for (const std::string text : {"1\r\n32768\r\n", "1\r\nx\r\n", "1\r\n12a\r\n", "1\r\n-\r\n"}) {
    Words back(2);
    const ParsedWords parsed = parseUndoText(text.data(), text.size(), back.data(), 2);
    EXPECT_EQ(parsed.count, 1u) << text;
    EXPECT_TRUE(parsed.damaged) << text;
  }
}

TEST_F(Undo, CutThenUndoRestoresAndASecondUndoDoesNothing) {
  load(16, 2, ramp(50));
  enableUndo();
  mark(10, 8, true, true);
  run("cut");
  // 50 words less the 8 cut, so the last index goes from 49 to 41.
  ASSERT_EQ(state.doc.lastWord, 41);
  EXPECT_EQ(undo(state, services), UndoResult::Restored);
  EXPECT_EQ(store(), ramp(50));
  EXPECT_EQ(state.doc.lastWord, 49);
  // The restored 50 words are 100 bytes.
  EXPECT_EQ(state.doc.audioBytes, 100);
  EXPECT_EQ(state.undo.undoLabel, kCantUndo);
  EXPECT_EQ(state.undo.undoTooltip, kCantUndo);
  // A snapshot restores once only; the second undo shows no message.
  EXPECT_EQ(undo(state, services), UndoResult::NothingToDo);
  EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(Undo, SwitchedOffWritesNothingAndKeepsTheLabel) {
  load(16, 2, ramp(50));
  enableUndo();
  state.undo.undoEnabled = false;
  mark(10, 8, true, true);
  run("cut");
  // With undo off, no file is written at all.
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
    // A 16S buffer of 9 words with copyLength 8 is over the paste limit of 3, so each paste
    // changes the store.
    state.copy.words = Words(9, 1000);
    state.copy.copyTag = "16S";
    state.copy.copyLength = 8;
    mark(20, 8, true, true);
    run(word);
    EXPECT_EQ(state.undo.undoLabel, label) << word;
    ASSERT_EQ(undo(state, services), UndoResult::Restored) << word;
    // Each command is undone back to its own fresh document.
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
  // The folder does not exist, so the next snapshot cannot be written.
  state.undo.undoFile = scratch.path("missing-folder/tempdata.txt").string();
  prompts.answer(platform::Answer::Ok);
  run("fadein");
  // Two failing snapshots in a row must still show just one message.
  run("fadeout");
  EXPECT_EQ(state.undo.undoLabel, kCantUndo);
  const auto shown = prompts.messages();
  ASSERT_EQ(shown.size(), 1u);
  // The message starts with kUndoUnavailable.
  EXPECT_EQ(shown[0].rfind(kUndoUnavailable, 0), 0u) << shown[0];
  // The earlier Silence snapshot is no longer offered either.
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
  // The store still holds the cut result.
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
  // Unticking the box does not stop a press made in the same visit.
  state.undo.enableUndoChecked = false;
  pressUndoButton(state);
  closeUndoWindow(state);
  // The box's state is applied only when the window closes.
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

struct BadFileCase {
  const char* name;
  // Changes the undo file at the given path before Undo reads it.
  std::function<void(const std::string&)> spoil;
};

void PrintTo(const BadFileCase& c, std::ostream* os) {
  *os << c.name;
}

const BadFileCase kBadFiles[] = {
    {"Missing", [](const std::string& path) { std::filesystem::remove(path); }},
    {"Short",
     [](const std::string& path) {
       // Keeps only the first half of the file's bytes.
       std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
     }},
    {"Empty", [](const std::string& path) { std::filesystem::resize_file(path, 0); }},
    {"Damaged",
     [](const std::string& path) {
       // Opens the file for reading and writing without truncating it, so only the two bytes
       // change.
       std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
       f.seekp(10);
       // Two non-digits at offset 10 land inside the numbers.
       f.write("zz", 2);
     }},
};

class UndoFromBadFile : public testing::EditTest,
                        public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(UndoFromBadFile, LeavesTheDocumentAndTheLabel) {
  load(16, 2, ramp(5000, 7));
  enableUndo();
  mark(10, 8, true, true);
  run("cut");
  const Words afterCut = store();
  GetParam().spoil(state.undo.undoFile);
  // Answers the one failure message.
  prompts.answer(platform::Answer::Ok);
  EXPECT_EQ(undo(state, services), UndoResult::Failed);
  EXPECT_EQ(store(), afterCut);
  // 4999 less the 8 cut words, unchanged by the failed undo.
  EXPECT_EQ(state.doc.lastWord, 4991);
  EXPECT_EQ(state.undo.undoLabel, "Undo Cut");
  EXPECT_EQ(prompts.messages().size(), 1u);
  // The wait panel is hidden again after the failure.
  EXPECT_FALSE(state.waitPanelVisible);
}

INSTANTIATE_TEST_SUITE_P(Rows, UndoFromBadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelvora::edit
