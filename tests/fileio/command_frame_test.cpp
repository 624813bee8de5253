// The frame of commands that replace the document: play stops first, the wait panel is up (and
// painted) while the store changes and down again on every way out, cancelled dialogs included.

#include "core/wait_panel.h"
#include "fileio/command_fixture.h"
#include "support/watching_loop.h"

namespace kelvora::fileio {
namespace {

class CommandFrameTest : public testing::CommandTest {
 protected:
  CommandFrameTest() {
    watched.onYield = [this] { panelAtYield.push_back(state.waitPanelVisible); };
    watchedServices.stopPlayback = [this] {
      ++stops;
      panelAtStop = state.waitPanelVisible;
    };
  }
  std::string wav() {
    return dir.write("in.wav", testing::canonicalWav(2, 8000, 16, testing::Bytes(400)));
  }

  testing::WatchingLoop watched;
  platform::Services watchedServices{prompts, watched};
  int stops = 0;
  bool panelAtStop = true;
  std::vector<bool> panelAtYield;
};

using testing::Bytes;

TEST_F(CommandFrameTest, GuardShowsAndPaintsThenHidesOnEveryExit) {
  auto run = [&](bool early) {
    const WaitPanelGuard guard(state, [&] { watched.yield(); });
    EXPECT_TRUE(state.waitPanelVisible);
    if (early) return;
  };
  run(true);
  run(false);
  EXPECT_FALSE(state.waitPanelVisible);
  EXPECT_EQ(panelAtYield, (std::vector<bool>{true, false, true, false}));
}

TEST_F(CommandFrameTest, OpenStopsPlayOnlyOnceAFileIsChosen) {
  prompts.choose(std::nullopt);  // the dialog is cancelled
  EXPECT_EQ(open(state, watchedServices), OpenResult::Cancelled);
  EXPECT_EQ(stops, 0);
  EXPECT_FALSE(state.waitPanelVisible);

  prompts.choose(wav());
  EXPECT_EQ(open(state, watchedServices), OpenResult::Loaded);
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(panelAtStop);  // play stops before the panel goes up
  ASSERT_FALSE(panelAtYield.empty());
  EXPECT_TRUE(panelAtYield.front());
  EXPECT_FALSE(panelAtYield.back());
  EXPECT_FALSE(state.waitPanelVisible);
}

TEST_F(CommandFrameTest, FailedOpenAndRefusedSaveStillTakeThePanelDown) {
  state.doc.pendingPath = dir.write("bad.wav", Bytes(100, 7));
  EXPECT_EQ(open(state, watchedServices), OpenResult::Failed);
  EXPECT_FALSE(state.waitPanelVisible);

  ASSERT_EQ(openPath(dir.write("mono.wav", testing::canonicalWav(1, 8000, 16, Bytes(400)))),
            OpenResult::Loaded);
  stops = 0;
  EXPECT_FALSE(saveTo(state, watchedServices, dir.path("out.aif").string()));  // mono AIF
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(state.waitPanelVisible);
}

}  // namespace
}  // namespace kelvora::fileio
