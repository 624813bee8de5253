// The volume launchers with a PATH of scripts standing in for the desktop's mixers.

#include "shell/volume_launcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "support/scripted_prompts.h"
#include "support/test_files.h"
#include "support/wait.h"

namespace kelvora::shell {
namespace {

class VolumeLauncherTest : public ::testing::Test {
 protected:
  // A script in `folder` that writes its arguments to <name>.ran beside it.
  std::string script(const std::string& folder, const std::string& name, bool executable = true) {
    std::filesystem::create_directories(dir.path(folder));
    const auto path = dir.path(folder) / name;
    std::ofstream(path) << "#!/bin/sh\necho \"$@\" > \"" << (dir.path(folder) / name).string()
                        << ".ran\"\n";
    ::chmod(path.c_str(), executable ? 0755 : 0644);
    return dir.path(folder).string();
  }
  // What a started script wrote; it runs on its own, so the test waits for its whole line (echo
  // ends it with a newline), or gives up after a deadline with what there is.
  std::string ranWith(const std::string& folder, const std::string& name) {
    const auto path = dir.path(folder) / (name + ".ran");
    std::string text;
    testing::waitFor(
        [&] {
          text = testing::readText(path);
          return !text.empty() && text.back() == '\n';
        },
        std::chrono::seconds(10));
    return text;
  }

  testing::ScratchDir dir;
  platform::ScriptedPrompts prompts;
};

TEST_F(VolumeLauncherTest, PavucontrolOpensOnTheOutputOrInputTab) {
  const std::string bin = script("bin", "pavucontrol");
  script("bin", "pwvucontrol");
  ASSERT_TRUE(launchVolumeControl(VolumeControl::Playback, prompts, bin, startDetached));
  EXPECT_EQ(ranWith("bin", "pavucontrol"), "--tab=3\n");
  std::filesystem::remove(dir.path("bin") / "pavucontrol.ran");
  ASSERT_TRUE(launchVolumeControl(VolumeControl::Recording, prompts, bin, startDetached));
  EXPECT_EQ(ranWith("bin", "pavucontrol"), "--tab=4\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path("bin") / "pwvucontrol.ran"));
  EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(VolumeLauncherTest, FallsBackInOrderAlongThePath) {
  // A file that is not executable is not a program; a later folder's is.
  const std::string first = script("first", "pavucontrol", false);
  const std::string second = script("second", "pwvucontrol");
  script("second", "gnome-control-center");
  ASSERT_TRUE(
      launchVolumeControl(VolumeControl::Recording, prompts, first + ":" + second, startDetached));
  EXPECT_EQ(ranWith("second", "pwvucontrol"), "\n");
  const std::string settings = script("third", "gnome-control-center");
  ASSERT_TRUE(launchVolumeControl(VolumeControl::Playback, prompts, settings, startDetached));
  EXPECT_EQ(ranWith("third", "gnome-control-center"), "sound\n");
}

TEST_F(VolumeLauncherTest, AProgramThatFailsToStartPassesToTheNext) {
  const std::string bin = script("bin", "pavucontrol");
  script("bin", "systemsettings");
  std::vector<std::vector<std::string>> tried;
  const ProgramStarter start = [&](const std::vector<std::string>& argv) {
    tried.push_back(argv);
    return tried.size() > 1;
  };
  ASSERT_TRUE(launchVolumeControl(VolumeControl::Playback, prompts, bin, start));
  ASSERT_EQ(tried.size(), 2u);
  EXPECT_EQ(tried[0][0], bin + "/pavucontrol");
  EXPECT_EQ(tried[1], (std::vector<std::string>{bin + "/systemsettings", "kcm_pulseaudio"}));
  // A real start of a program that cannot be executed reports failure.
  std::ofstream(dir.path("bad")) << "\x7f"
                                    "ELF garbage";
  ::chmod(dir.path("bad").c_str(), 0755);
  EXPECT_FALSE(startDetached({dir.path("bad").string()}));
}

TEST_F(VolumeLauncherTest, NoMixerShowsEachLaunchersMessage) {
  const std::string empty = dir.path("empty").string();
  std::filesystem::create_directories(empty);
  EXPECT_FALSE(launchVolumeControl(VolumeControl::Playback, prompts, empty, startDetached));
  EXPECT_FALSE(launchVolumeControl(VolumeControl::Recording, prompts, empty, startDetached));
  ASSERT_EQ(prompts.shown().size(), 2u);
  // The launcher's own message first, then what was looked for.
  const std::string tried =
      "\nTried: pavucontrol, pwvucontrol, gnome-control-center, systemsettings.";
  EXPECT_EQ(prompts.shown()[0].text, "Could not locate Windows Sound Volume Control" + tried);
  EXPECT_EQ(prompts.shown()[1].text, "Record volume control not found" + tried);
  EXPECT_EQ(prompts.shown()[1].buttons, platform::Buttons::Ok);
}

// A started program holds none of the editor's descriptors: a file the editor has open (not
// marked close-on-exec) is not among the program's, and its standard streams are /dev/null.
TEST_F(VolumeLauncherTest, AStartedProgramInheritsNoDescriptors) {
  const std::string marker = dir.path("held-open").string();
  std::ofstream(marker) << "x";
  const int held = ::open(marker.c_str(), O_RDONLY);  // inheritable
  ASSERT_GE(held, 0);
  const auto out = dir.path("fds");
  std::ofstream(dir.path("list"))
      << "#!/bin/sh\nfor f in /proc/$$/fd/*; do readlink \"$f\"; done > \"" << out.string()
      << ".tmp\"\nmv \"" << out.string() << ".tmp\" \"" << out.string() << "\"\n";
  ::chmod(dir.path("list").c_str(), 0755);
  ASSERT_TRUE(startDetached({dir.path("list").string()}));
  ::close(held);
  std::string listed;
  ASSERT_TRUE(testing::waitFor(
      [&] {
        listed = testing::readText(out);
        return !listed.empty();
      },
      std::chrono::seconds(10)));
  EXPECT_EQ(listed.find(marker), std::string::npos) << listed;
  EXPECT_NE(listed.find("/dev/null"), std::string::npos) << listed;  // standard input
}

}  // namespace
}  // namespace kelvora::shell
