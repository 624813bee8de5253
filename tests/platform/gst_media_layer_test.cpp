// The media layer against real streams: MP3 and WMA files made by ffmpeg and an audio-CD image,
// played in real time into a clocked fake sink.

#include "platform/gstreamer/gst_media_layer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/numeric.h"
#include "support/media_files.h"

namespace kelvora::platform {
namespace {

using testing::ScratchDir;

void sleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

MediaOptions clocked(std::string cd = {}) {
  return {std::move(cd), "fakesink sync=true"};
}

TEST(MediaGraph, PlaysPausesSeeksAndEnds) {
  ScratchDir dir;
  const std::string mp3 = testing::encodedTone(dir, "tone.mp3", 2.0);
  ASSERT_FALSE(mp3.empty());
  GstMediaLayer media(clocked());
  EXPECT_FALSE(media.hasGraph());
  ASSERT_EQ(media.renderFile(mp3), 0);
  ASSERT_TRUE(media.hasGraph());
  EXPECT_NEAR(media.duration(), 2.0, 0.06);
  EXPECT_TRUE(media.setRate(1.0));
  EXPECT_EQ(media.rate(), 1.0);
  EXPECT_EQ(media.position(), 0);
  EXPECT_TRUE(media.setVolume(-5000));
  EXPECT_TRUE(media.setBalance(10000));

  ASSERT_TRUE(media.run());
  sleepMs(500);
  EXPECT_TRUE(media.active());
  ASSERT_TRUE(media.pause());
  const double paused = media.position();
  EXPECT_NEAR(paused, 0.5, 0.2);
  sleepMs(300);
  EXPECT_EQ(media.position(), paused);  // a paused graph stands still

  ASSERT_TRUE(media.setPosition(1.5));
  EXPECT_NEAR(media.position(), 1.5, 0.03);
  ASSERT_TRUE(media.run());  // run resumes from the position set
  sleepMs(900);
  EXPECT_FALSE(media.active());
  // At the end the position reads as the duration, which is how Play knows to rewind.
  EXPECT_EQ(roundHalfEven(media.position()), roundHalfEven(media.duration()));

  ASSERT_TRUE(media.stop());
  ASSERT_TRUE(media.setPosition(0));
  EXPECT_NEAR(media.position(), 0, 0.03);
}

TEST(MediaGraph, AFileThatCannotBeRenderedLeavesNoGraph) {
  ScratchDir dir;
  const std::string bad = dir.write("noise.mp3", testing::Bytes(5000, 0x55));
  GstMediaLayer media(clocked());
  for (const std::string& path : {bad, dir.path("missing.mp3").string()}) {
    const int code = media.renderFile(path);
    EXPECT_NE(code, 0) << path;
    EXPECT_FALSE(media.hasGraph()) << path;
    EXPECT_FALSE(media.errorText(code).empty());
    EXPECT_FALSE(media.run());
  }
}

TEST(MediaCommands, FileDevice) {
  ScratchDir dir;
  const std::string wma = testing::encodedTone(dir, "tone.wma", 2.0);
  ASSERT_FALSE(wma.empty());
  GstMediaLayer media(clocked());
  EXPECT_EQ(media.sendCommand("close all"), 0);
  EXPECT_EQ(media.sendCommand("play myDevice"), kMediaNotOpen);
  ASSERT_EQ(media.sendCommand("open \"" + wma + "\" alias myDevice"), 0);
  const auto length = media.query("status mydevice length");
  ASSERT_TRUE(length);
  EXPECT_NEAR(valueOfText(*length), 2000, 60);

  ASSERT_EQ(media.sendCommand("play myDevice"), 0);
  sleepMs(600);
  ASSERT_EQ(media.sendCommand("pause myDevice"), 0);
  const double at = valueOfText(*media.query("status mydevice position"));
  EXPECT_NEAR(at, 600, 200);
  ASSERT_EQ(media.sendCommand("resume mydevice"), 0);
  sleepMs(300);
  EXPECT_GT(valueOfText(*media.query("status mydevice position")), at + 150);
  // Stop goes back to the start.
  ASSERT_EQ(media.sendCommand("stop myDevice"), 0);
  EXPECT_EQ(*media.query("status mydevice position"), "0");

  EXPECT_EQ(media.sendCommand("close all"), 0);
  EXPECT_FALSE(media.query("status mydevice length"));
  EXPECT_NE(media.sendCommand("open \"" + dir.path("none.wma").string() + "\" alias myDevice"), 0);
}

TEST(MediaCommands, UnknownCommandsFailWithAText) {
  GstMediaLayer media(clocked());
  for (const char* command : {"", "dance", "fly cd", "open cdaudio", "status cd position"}) {
    const int code = media.sendCommand(command);
    EXPECT_NE(code, 0) << command;
    EXPECT_FALSE(media.errorText(code).empty()) << command;
  }
}

TEST(MediaCommands, NoDiscIsNotReady) {
  ScratchDir dir;
  GstMediaLayer media(clocked(dir.path("nothing.cue").string()));
  EXPECT_EQ(media.sendCommand("open cdaudio alias cd wait shareable"), kMediaNotReady);
  EXPECT_NE(media.sendCommand("play cd"), 0);
}

class Disc : public ::testing::Test {
 protected:
  // Tracks of 2 s, 3 s and 1 s.
  void SetUp() override {
    cue = testing::discImage(dir, {150, 225, 75});
    media = std::make_unique<GstMediaLayer>(clocked(cue));
    ASSERT_EQ(media->sendCommand("open cdaudio alias cd wait shareable"), 0);
    ASSERT_EQ(media->sendCommand("set cd time format tmsf wait"), 0);
  }
  std::string position() { return media->query("status cd position").value_or("failed"); }

  ScratchDir dir;
  std::string cue;
  std::unique_ptr<GstMediaLayer> media;
};

TEST_F(Disc, TracksAndLengths) {
  EXPECT_EQ(media->query("status cd number of tracks wait"), "3");
  EXPECT_EQ(media->query("status cd length track 1"), "00:02:00");
  EXPECT_EQ(media->query("status cd length track 2"), "00:03:00");
  EXPECT_EQ(media->query("status cd length track 3"), "00:01:00");
  EXPECT_FALSE(media->query("status cd length track 4"));
  EXPECT_EQ(position(), "01:00:00:00");
  EXPECT_EQ(media->sendCommand("seek cd to 2"), 0);
  EXPECT_EQ(position(), "02:00:00:00");
  EXPECT_EQ(media->sendCommand("seek cd to 9"), kMediaBadTrack);
  EXPECT_EQ(position(), "02:00:00:00");
}

TEST_F(Disc, PlaysOnIntoTheNextTrackAndStopsAtTheEnd) {
  ASSERT_EQ(media->sendCommand("Play cd from 1"), 0) << media->errorText(kMediaFailed);
  sleepMs(1200);
  EXPECT_EQ(position().substr(0, 6), "01:00:");
  ASSERT_EQ(media->sendCommand("pause cd"), 0);
  const std::string paused = position();
  sleepMs(300);
  EXPECT_EQ(position(), paused);
  ASSERT_EQ(media->sendCommand("play cd"), 0);
  sleepMs(1300);
  EXPECT_EQ(position().substr(0, 3), "02:");
  EXPECT_TRUE(media->active());

  ASSERT_EQ(media->sendCommand("stop cd wait"), 0);
  ASSERT_EQ(media->sendCommand("seek cd to 3"), 0);
  ASSERT_EQ(media->sendCommand("play cd"), 0);
  sleepMs(1500);
  EXPECT_FALSE(media->active());
  EXPECT_EQ(position(), "03:00:01:00");
  media->releaseAll();
  EXPECT_FALSE(media->query("status cd position"));
}

}  // namespace
}  // namespace kelvora::platform
