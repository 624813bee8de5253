// The media layer against real streams: MP3 and WMA files made by ffmpeg and an audio-CD image,
// played in real time into a clocked fake sink.

#include "platform/gstreamer/gst_media_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#include "core/numeric.h"
#include "support/media_files.h"
#include "support/wait.h"

namespace kelvora::platform {
namespace {

using namespace std::chrono_literals;
using testing::ScratchDir;
using testing::waitFor;

MediaOptions clocked(std::string cd = {}) {
  return {std::move(cd), "fakesink sync=true"};
}

// Lets `seconds` of stream time pass: a graph of its own plays a tone into its clocked sink until
// it stands that far in. A paused graph checked against it has stood still for that long, however
// slowly the machine runs.
void letStreamTimePass(const ScratchDir& dir, double seconds) {
  const std::string tone = testing::encodedTone(dir, "witness.mp3", seconds + 1);
  ASSERT_FALSE(tone.empty());
  GstMediaLayer witness(clocked());
  ASSERT_EQ(witness.renderFile(tone), 0);
  ASSERT_TRUE(witness.run());
  ASSERT_TRUE(waitFor([&] { return witness.position() >= seconds; }, 20s));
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
  // The position counts seconds of the stream while it runs.
  ASSERT_TRUE(waitFor([&] { return media.position() >= 0.5; }, 20s));
  EXPECT_TRUE(media.active());
  ASSERT_TRUE(media.pause());
  const double paused = media.position();
  EXPECT_GE(paused, 0.5);
  EXPECT_LT(paused, media.duration());
  letStreamTimePass(dir, 0.3);
  EXPECT_EQ(media.position(), paused);  // a paused graph stands still

  ASSERT_TRUE(media.setPosition(1.5));
  EXPECT_NEAR(media.position(), 1.5, 0.03);
  ASSERT_TRUE(media.run());  // run resumes from the position set, and ends
  EXPECT_TRUE(waitFor([&] { return !media.active(); }, 20s));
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

  // Positions are in milliseconds.
  const auto position = [&] {
    return valueOfText(media.query("status mydevice position").value_or(""));
  };
  ASSERT_EQ(media.sendCommand("play myDevice"), 0);
  ASSERT_TRUE(waitFor([&] { return position() >= 600; }, 20s));
  ASSERT_EQ(media.sendCommand("pause myDevice"), 0);
  const double at = position();
  EXPECT_GE(at, 600);
  EXPECT_LT(at, 2000);
  ASSERT_EQ(media.sendCommand("resume mydevice"), 0);
  EXPECT_TRUE(waitFor([&] { return position() > at + 150; }, 20s));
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
  // Track, minute, second, frame: a second into track 1, which lasts two.
  ASSERT_TRUE(waitFor([&] { return position() >= "01:00:01:00"; }, 20s)) << position();
  ASSERT_EQ(media->sendCommand("pause cd"), 0);
  const std::string paused = position();
  EXPECT_EQ(paused.substr(0, 6), "01:00:");
  letStreamTimePass(dir, 0.3);
  EXPECT_EQ(position(), paused);
  ASSERT_EQ(media->sendCommand("play cd"), 0);
  EXPECT_TRUE(waitFor([&] { return position().substr(0, 3) == "02:"; }, 20s)) << position();
  EXPECT_TRUE(media->active());

  ASSERT_EQ(media->sendCommand("stop cd wait"), 0);
  ASSERT_EQ(media->sendCommand("seek cd to 3"), 0);
  ASSERT_EQ(media->sendCommand("play cd"), 0);
  EXPECT_TRUE(waitFor([&] { return !media->active(); }, 20s));
  EXPECT_EQ(position(), "03:00:01:00");
  media->releaseAll();
  EXPECT_FALSE(media->query("status cd position"));
}

// Each kind of stream reports the peaks of what it plays, for the meters: an MP3 on the graph, a
// WMA on the file device and a disc track, each a tone of a known level (ffmpeg's tones are at
// 1/8 of full scale, spread over two channels at -3 dB; the disc's at 8000/32768), within what
// the lossy codecs change; taking them starts afresh.
TEST(MediaPeaks, EveryStreamReportsThePeaksOfWhatItPlays) {
  ScratchDir dir;
  const std::string mp3 = testing::encodedTone(dir, "tone.mp3", 3.0);
  const std::string wma = testing::encodedTone(dir, "tone.wma", 3.0);
  ASSERT_FALSE(mp3.empty() || wma.empty());
  const std::string cue = testing::discImage(dir, {225});
  struct Row {
    const char* name;
    std::function<bool(GstMediaLayer&)> start;
    double peak;
    double within;  // a fraction of the peak
  };
  const double encoded = 0.125 / std::sqrt(2.0);
  const std::vector<Row> rows = {
      {"mp3 graph", [&](GstMediaLayer& m) { return m.renderFile(mp3) == 0 && m.run(); }, encoded,
       0.08},
      {"wma file device",
       [&](GstMediaLayer& m) {
         return m.sendCommand("open \"" + wma + "\" alias myDevice") == 0 &&
                m.sendCommand("play myDevice") == 0;
       },
       encoded, 0.08},
      {"disc track",
       [](GstMediaLayer& m) {
         return m.sendCommand("open cdaudio alias cd wait shareable") == 0 &&
                m.sendCommand("play cd from 1") == 0;
       },
       8000.0 / 32768, 0.01},
  };
  for (const Row& row : rows) {
    GstMediaLayer media(clocked(cue));
    EXPECT_EQ(media.takePeaks().left, 0) << row.name;  // nothing played yet
    ASSERT_TRUE(row.start(media)) << row.name;
    Peaks peaks;
    ASSERT_TRUE(waitFor(
        [&] {
          const Peaks p = media.takePeaks();
          peaks.left = std::max(peaks.left, p.left);
          peaks.right = std::max(peaks.right, p.right);
          const double low = row.peak * (1 - row.within);
          return peaks.left > low && peaks.right > low;
        },
        20s))
        << row.name << ": " << peaks.left << " " << peaks.right;
    EXPECT_NEAR(peaks.left, row.peak, row.peak * row.within) << row.name;
    EXPECT_NEAR(peaks.right, row.peak, row.peak * row.within) << row.name;
    media.releaseAll();
    EXPECT_EQ(media.takePeaks().left, 0) << row.name;  // no stream left
  }
}

}  // namespace
}  // namespace kelvora::platform
