// The hand-off to the Edit palette: the region from the box, the palette placed and shown, the
// wait for a word, and one run of the engine per choice even when a second right press comes
// while the palette waits.

#include "edit/palette.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_fixture.h"
#include "support/watching_loop.h"

namespace kelvora::edit {
namespace {

using testing::ramp;

struct RecordingPalette final : PaletteWindow {
  void place(double left, double top) override {
    calls.push_back("place " + std::to_string(static_cast<int>(left)) + " " +
                    std::to_string(static_cast<int>(top)));
  }
  void show() override {
    calls.push_back("show");
    open = true;
  }
  void hide() override {
    calls.push_back("hide");
    open = false;
  }
  bool isOpen() const override { return open; }
  std::vector<std::string> calls;
  bool open = false;
};

class Palette : public testing::EditTest {
 protected:
  void SetUp() override {
    load(16, 2, ramp(88200 * 2));
    state.view.spanMs = 1000;
    state.sel.lBoxVisible = state.sel.rBoxVisible = true;
    state.sel.boxLeft = 5407.5;
    state.sel.boxWidth = 1081.5;
  }
  testing::WatchingLoop watching;
  platform::Services watched{prompts, watching};
  RecordingPalette palette;
};

TEST_F(Palette, AChoiceRunsTheEngineOnce) {
  watching.onYield = [&] {
    if (watching.yields == 3) state.sel.editCommand = "cut";
  };
  const auto before = state.doc.lastWord;
  EXPECT_EQ(handOffToPalette(state, watched, palette, scope::View::Left, 100, 200),
            EditOutcome::Done);
  EXPECT_EQ(palette.calls, (std::vector<std::string>{"place 700 1200", "show", "hide"}));
  EXPECT_EQ(state.sel.selStart, 44100);
  EXPECT_EQ(state.doc.lastWord, before - 8820);
  EXPECT_EQ(windowCaption(state), "Kelvora*");
  EXPECT_FALSE(state.sel.paletteWaiting);
}

// A second right press while the palette waits moves it and recomputes the region; the word
// chosen then cuts once, at the second region.
TEST_F(Palette, ASecondPressWhileWaitingOnlyMovesThePalette) {
  watching.onYield = [&] {
    if (watching.yields == 2) {
      state.sel.boxLeft = 0;
      handOffToPalette(state, watched, palette, scope::View::Right, 50, 60);
    }
    if (watching.yields == 4) state.sel.editCommand = "cut";
  };
  const auto before = state.doc.lastWord;
  handOffToPalette(state, watched, palette, scope::View::Left, 100, 200);
  EXPECT_EQ(palette.calls,
            (std::vector<std::string>{"place 700 1200", "show", "place 650 3060", "hide"}));
  EXPECT_EQ(state.sel.selStart, 0);
  EXPECT_EQ(state.doc.lastWord, before - 8820);
  EXPECT_EQ(windowCaption(state), "Kelvora*");
}

TEST_F(Palette, ClosingThePaletteRunsNothing) {
  watching.onYield = [&] { state.sel.editCommand = "quit"; };
  handOffToPalette(state, watched, palette, scope::View::Left, 100, 200);
  EXPECT_FALSE(state.doc.modified);
  EXPECT_EQ(windowCaption(state), "Kelvora");
  EXPECT_EQ(store(), ramp(88200 * 2));
}

}  // namespace
}  // namespace kelvora::edit
