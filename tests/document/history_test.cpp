// The undo history over many steps: after every command, undo and redo, the document (its words,
// extent and format) equals the one made by replaying, from the original, the commands that are
// in effect, each with the marking and copy buffer it ran with. A new command empties the redo
// list; the labels name the next step each way.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "document/undo.h"
#include "dsp/amplitude.h"
#include "dsp/conversion.h"
#include "edit/edit_fixture.h"

namespace kelvora::document {
namespace {

using testing::Words;

struct Step {
  const char* word;  // an Edit palette word, "amplify", "mono", "invert", "undo" or "redo"
  std::int64_t start = 0;
  std::int64_t length = 0;
  bool left = true;
  bool right = true;
};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

struct Layout {
  const char* name;
  int bits;
  int channels;
};

const Layout kLayouts[] = {
    {"Stereo16", 16, 2},
    {"Mono16", 16, 1},
    {"Stereo8", 8, 2},
    {"Mono8", 8, 1},
};

const Sequence kSequences[] = {
    {"CutPasteFadeAmplifyMono",
     {{"cut", 400, 120},
      {"pasteinsert", 1000, 20},
      {"fadein", 200, 300},
      {"amplify"},
      {"mono"},
      {"undo"},
      {"undo"},
      {"undo"},
      {"undo"},
      {"undo"},
      {"redo"},
      {"redo"},
      {"cut", 600, 60},
      {"redo"},
      {"undo"},
      {"undo"},
      {"undo"}}},
    {"RegionOperations",
     {{"copy", 100, 80},
      {"silence", 900, 200},
      {"pastemix", 1500, 80},
      {"filter", 2000, 100},
      {"fadeout", 2400, 160},
      {"paste", 50, 80},
      {"undo"},
      {"undo"},
      {"undo"},
      {"redo"},
      {"invert"},
      {"undo"},
      {"undo"},
      {"redo"},
      {"redo"},
      {"redo"},
      {"undo"}}},
    // One channel moves in a stereo document; a mono buffer of odd length goes into a mono one.
    {"OneChannel",
     {{"cut", 300, 90, true, false},
      {"pasteinsert", 1200, 10, true, false},
      {"cut", 500, 40, false, true},
      {"undo"},
      {"undo"},
      {"redo"},
      {"pasteinsert", 2500, 10, false, true},
      {"undo"},
      {"undo"},
      {"undo"},
      {"redo"},
      {"redo"},
      {"redo"}}},
    // Past the audio's end: the extent grows.
    {"PastTheEnd",
     {{"copy", 0, 100},
      {"paste", 3990, 100},
      {"pasteinsert", 3998, 100},
      {"cut", 3900, 500},
      {"undo"},
      {"undo"},
      {"undo"},
      {"redo"},
      {"redo"},
      {"redo"}}},
};

struct HistoryCase {
  Layout layout;
  Sequence sequence;
};

void PrintTo(const HistoryCase& c, std::ostream* os) {
  *os << c.layout.name << "_" << c.sequence.name;
}

std::vector<HistoryCase> allCases() {
  std::vector<HistoryCase> cases;
  for (const Layout& layout : kLayouts)
    for (const Sequence& sequence : kSequences) cases.push_back({layout, sequence});
  return cases;
}

// Every word different, none at the ends of the range.
Words original() {
  Words w(4000);
  std::uint32_t x = 12345;
  for (auto& v : w) {
    x = x * 1103515245u + 12345u;
    v = static_cast<std::int16_t>((x >> 16) % 40000 - 20000);
  }
  return w;
}

// A command in effect: the step and the copy buffer it ran with.
struct Applied {
  Step step;
  CopyBuffer copy;
};

class History : public testing::EditTest, public ::testing::WithParamInterface<HistoryCase> {
 protected:
  // Runs a command step on `st` as the window would.
  static void command(AppState& st, platform::Services& sv, const Step& step) {
    const std::string word = step.word;
    st.sel.selStart = step.start;
    st.sel.selLength = step.length;
    st.sel.lBoxVisible = step.left;
    st.sel.rBoxVisible = step.right;
    st.sel.boxWidth = 1000;
    if (word == "amplify") {
      dsp::applyAmplitude(st, sv, dsp::AmpSettings{80, 60, false});
    } else if (word == "mono" || word == "invert") {
      st.conversion.ticked = word == "mono" ? Conversion::Channels : Conversion::Invert;
      dsp::applyConversion(st, sv);
    } else {
      st.sel.editCommand = word;
      edit::runEditCommand(st, sv);
    }
  }

  void expectReference(const std::vector<Applied>& applied, const std::string& where) {
    AppState ref;
    ref.doc.bitsPerSample = GetParam().layout.bits;
    ref.doc.channels = GetParam().layout.channels;
    ref.doc.samples.dimension(static_cast<std::int64_t>(original().size()) - 1);
    const Words words = original();
    std::copy(words.begin(), words.end(), ref.doc.samples.begin());
    ref.doc.lastWord = static_cast<std::int64_t>(words.size()) - 1;
    ref.doc.audioBytes = 2 * static_cast<std::int64_t>(words.size());
    ref.doc.sampleRate = 44100;
    ref.undo.undoEnabled = false;
    for (const Applied& a : applied) {
      ref.copy = a.copy;
      command(ref, services, a.step);
    }
    const Document& doc = state.doc;
    EXPECT_EQ(doc.lastWord, ref.doc.lastWord) << where;
    EXPECT_EQ(doc.audioBytes, ref.doc.audioBytes) << where;
    EXPECT_EQ(doc.bitsPerSample, ref.doc.bitsPerSample) << where;
    EXPECT_EQ(doc.channels, ref.doc.channels) << where;
    EXPECT_EQ(doc.sampleRate, ref.doc.sampleRate) << where;
    EXPECT_EQ(doc.lengthSeconds, ref.doc.lengthSeconds) << where;
    EXPECT_TRUE(store() == Words(ref.doc.samples.begin(), ref.doc.samples.end())) << where;
  }
};

TEST_P(History, EveryStepEqualsTheReplayOfTheCommandsInEffect) {
  const HistoryCase& c = GetParam();
  load(c.layout.bits, c.layout.channels, original());
  enableUndo();
  std::vector<Applied> applied;
  std::vector<Applied> undone;
  int index = 0;
  for (const Step& step : c.sequence.steps) {
    const std::string where = std::to_string(index++) + ": " + step.word;
    const std::string word = step.word;
    if (word == "undo" || word == "redo") {
      const bool again = word == "redo";
      std::vector<Applied>& from = again ? undone : applied;
      std::vector<Applied>& to = again ? applied : undone;
      const std::size_t told = prompts.messages().size();
      const UndoResult result = again ? redo(state, services) : undo(state, services);
      EXPECT_EQ(prompts.messages().size(), told) << where << ": " << prompts.messages().back();
      if (from.empty()) {
        EXPECT_EQ(result, UndoResult::NothingToDo) << where;
      } else {
        ASSERT_EQ(result, UndoResult::Restored) << where;
        to.push_back(from.back());
        from.pop_back();
      }
    } else {
      const Applied before{step, state.copy};
      const std::size_t steps = state.undo.undoSteps.size();
      command(state, services, step);
      // A refused paste (its message shown) or a copy records nothing and leaves the redo list
      // as it was.
      if (state.undo.undoSteps.size() > steps) {
        applied.push_back(before);
        undone.clear();
        EXPECT_TRUE(state.undo.redoSteps.empty()) << where;
      }
    }
    ASSERT_EQ(state.undo.undoSteps.size(), applied.size()) << where;
    ASSERT_EQ(state.undo.redoSteps.size(), undone.size()) << where;
    EXPECT_EQ(state.undo.redoLabel,
              undone.empty() ? kCantRedo : redoLabelFor(state.undo.redoSteps.back().label))
        << where;
    expectReference(applied, where);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, History, ::testing::ValuesIn(allCases()), [](const auto& info) {
  return std::string(info.param.layout.name) + "_" + info.param.sequence.name;
});

// The labels as the window shows them: the button names the next step to undo, the one under it
// the next to redo, and each says "Can't" when there is none.
TEST_F(History, LabelsNameTheNextStepEachWay) {
  load(16, 2, original());
  enableUndo();
  EXPECT_EQ(redoCaption(state), kCantRedo);
  mark(100, 50, true, true);
  run("cut");
  mark(300, 50, true, true);
  run("fadein");
  EXPECT_EQ(openUndoWindow(state), "Undo Fade In");
  EXPECT_EQ(redoCaption(state), kCantRedo);
  ASSERT_EQ(undo(state, services), UndoResult::Restored);
  EXPECT_EQ(state.undo.undoLabel, "Undo Cut");
  EXPECT_EQ(state.undo.undoTooltip, "Undo Cut");
  EXPECT_EQ(redoCaption(state), "Redo Fade In");
  ASSERT_EQ(undo(state, services), UndoResult::Restored);
  EXPECT_EQ(state.undo.undoTooltip, kCantUndo);
  EXPECT_EQ(redoCaption(state), "Redo Cut");
  openUndoWindow(state);
  pressRedoButton(state);
  closeUndoWindow(state);
  EXPECT_EQ(finishUndoWindow(state, services), UndoResult::Restored);
  EXPECT_EQ(state.undo.undoLabel, "Undo Cut");
  EXPECT_EQ(redoCaption(state), "Redo Fade In");
  // Undo switched off: the captions say there is nothing, as the one-step window did.
  state.undo.undoEnabled = false;
  EXPECT_EQ(openUndoWindow(state), kCantUndo);
  EXPECT_EQ(redoCaption(state), kCantRedo);
}

// The records' total stays within the limit: the oldest steps go first.
TEST_F(History, TheOldestStepsGoWhenTheLimitIsReached) {
  load(16, 2, original());
  enableUndo();
  state.undo.limitBytes = 4096;
  for (int i = 0; i < 20; ++i) {
    mark(100 + 100 * i, 200, true, true);
    run(i % 2 == 0 ? "fadein" : "fadeout");
  }
  std::uint64_t total = 0;
  for (const UndoStep& step : state.undo.undoSteps) total += step.bytes;
  EXPECT_LE(total, 4096u);
  EXPECT_GE(state.undo.undoSteps.size(), 2u);
  EXPECT_LT(state.undo.undoSteps.size(), 20u);
  EXPECT_EQ(state.undo.undoLabel, "Undo Fade Out");
  // A step larger than the limit by itself is no step, and says so once.
  state.undo.limitBytes = 100;
  mark(0, 3000, true, true);
  run("silence");
  EXPECT_EQ(state.undo.undoLabel, kCantUndo);
  EXPECT_TRUE(state.undo.undoSteps.empty());
  ASSERT_EQ(prompts.messages().size(), 1u);
  EXPECT_EQ(prompts.messages()[0].rfind(kUndoUnavailable, 0), 0u);
}

// Twenty cuts of one second from a 10-minute stereo document keep their history small on disk
// (each record holds the second it removed), and twenty undos give the document back.
TEST_F(History, TwentyCutsOfASecondFromTenMinutesStayUnder20MB) {
  constexpr std::size_t kWords = std::size_t{600} * 44100 * 2;
  Words ten(kWords);
  std::uint32_t x = 99;
  for (auto& v : ten) {
    x = x * 1664525u + 1013904223u;
    v = static_cast<std::int16_t>(x >> 16);
  }
  load(16, 2, ten);
  enableUndo();
  for (int i = 0; i < 20; ++i) {
    mark(2'000'000 + 2'000'000 * i, 88200, true, true);
    ASSERT_EQ(run("cut"), edit::EditOutcome::Done);
  }
  ASSERT_EQ(state.doc.lastWord, static_cast<std::int64_t>(kWords) - 1 - 20 * 88200);
  std::uintmax_t onDisk = 0;
  for (const auto& entry : std::filesystem::directory_iterator(state.undo.folder))
    if (entry.path().extension() == ".rec") onDisk += entry.file_size();
  EXPECT_LT(onDisk, 20'000'000u);
  EXPECT_GT(onDisk, 20u * 88200 * 2);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(undo(state, services), UndoResult::Restored) << i;
  EXPECT_TRUE(store() == ten);
}

// A record applies only to the document it was made from: after another document was put in its
// place (here: words changed where the record would go), Undo refuses and changes nothing.
TEST_F(History, ARegionRecordDoesNotApplyToAnotherDocument) {
  load(16, 2, original());
  enableUndo();
  mark(100, 50, true, true);
  run("fadein");
  state.doc.samples[110] = 12345;
  const Words changed = store();
  EXPECT_EQ(undo(state, services), UndoResult::Failed);
  EXPECT_EQ(store(), changed);
  EXPECT_EQ(state.undo.undoLabel, "Undo Fade In");
  ASSERT_EQ(prompts.messages().size(), 1u);
  EXPECT_EQ(prompts.messages()[0], "Nothing was undone: the document has changed since that step.");
}

}  // namespace
}  // namespace kelvora::document
