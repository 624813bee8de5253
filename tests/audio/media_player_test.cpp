// Open, Play, Pause, Stop, Next and Previous of MP3, WMA and CD tracks through the real media
// layer: files made by ffmpeg, a CD image written by the test, streams into a clocked fake sink.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "audio/player.h"
#include "audio/recorder.h"
#include "core/numeric.h"
#include "fileio/commands.h"
#include "platform/event_loop.h"
#include "platform/gstreamer/gst_media_layer.h"
#include "platform/sound/capture_buffer.h"
#include "platform/sound/null_sound_device.h"
#include "player_rig.h"
#include "shell/startup.h"
#include "support/media_files.h"
#include "support/memory_settings.h"
#include "support/scripted_prompts.h"

namespace kelvora::audio {
namespace {

using testing::ScratchDir;

void sleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

struct MediaRig {
  explicit MediaRig(std::string cd = {}) : media({std::move(cd), "fakesink sync=true"}) {
    services.media = &media;
    services.stopPlayback = [this] { player.stop(state, services); };
  }
  fileio::OpenResult open(const std::string& path) {
    state.doc.pendingPath = path;
    return audio::open(state, services);
  }
  void play() { player.play(state, services); }
  // A CD's tick never pages the view.
  void tick() { EXPECT_FALSE(player.tick(state, services)); }

  platform::NullSoundDevice device{platform::NullSoundDevice::Clock::Manual, 44100};
  platform::GstMediaLayer media;
  Player player{device, media};
  AppState state;
  platform::ScriptedPrompts prompts;
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
};

TEST(MediaOpen, Mp3IsRenderedAndPlays) {
  ScratchDir dir;
  const std::string mp3 = testing::encodedTone(dir, "song.mp3", 3.0);
  ASSERT_FALSE(mp3.empty());
  MediaRig rig;
  rig.state.playback.volume = 40;
  ASSERT_EQ(rig.open(mp3), fileio::OpenResult::NotDecoded);
  const Document& doc = rig.state.doc;
  EXPECT_NEAR(doc.lengthSeconds, 3.0, 0.06);
  EXPECT_EQ(doc.samples.size(), 2u);  // nothing decoded into the store
  EXPECT_EQ(doc.lastWord, 10);
  EXPECT_EQ(rig.state.texts.caption, "Kelvora  | File:: " + mp3);
  EXPECT_EQ(rig.state.texts.sampRate, "");
  EXPECT_EQ(rig.state.view.spanMs, roundToInt64(doc.lengthSeconds * 1000));
  EXPECT_FALSE(doc.modified);
  ASSERT_TRUE(rig.media.hasGraph());

  rig.play();
  EXPECT_TRUE(rig.state.playback.timerOn);
  sleepMs(600);
  EXPECT_TRUE(rig.media.active());
  rig.player.pause(rig.state, rig.services);
  const double at = rig.media.position();
  EXPECT_NEAR(at, 0.6, 0.25);
  rig.play();  // resumes
  sleepMs(300);
  EXPECT_GT(rig.media.position(), at + 0.15);
  rig.player.stop(rig.state, rig.services);
  EXPECT_NEAR(rig.media.position(), 0, 0.03);
  EXPECT_FALSE(rig.state.playback.timerOn);
  EXPECT_TRUE(rig.prompts.messages().empty());
}

TEST(MediaOpen, WmaLengthAndTooltips) {
  ScratchDir dir;
  const std::string wma = testing::encodedTone(dir, "song.wma", 2.5);
  ASSERT_FALSE(wma.empty());
  MediaRig rig;
  ASSERT_EQ(rig.open(wma), fileio::OpenResult::NotDecoded);
  EXPECT_EQ(rig.state.doc.lengthSeconds, 2);  // whole seconds
  EXPECT_EQ(rig.state.doc.lengthTicks, 10);
  EXPECT_EQ(rig.state.texts.total, "0:2");
  EXPECT_EQ(rig.state.texts.prevTip0, "Rewind");
  EXPECT_EQ(rig.state.texts.nextTip, "Fast Forward");
  rig.play();
  sleepMs(400);
  EXPECT_TRUE(rig.media.active());
  rig.player.stop(rig.state, rig.services);
  EXPECT_FALSE(rig.media.active());
  EXPECT_TRUE(rig.prompts.messages().empty());
}

TEST(MediaOpen, AFileTheLayerCannotOpenIsSaid) {
  ScratchDir dir;
  for (const char* name : {"bad.mp3", "bad.wma"}) {
    MediaRig rig;
    const std::string path = dir.write(name, testing::Bytes(3000, 0x11));
    EXPECT_EQ(rig.open(path), fileio::OpenResult::Failed) << name;
    ASSERT_EQ(rig.prompts.messages().size(), 1u) << name;
    EXPECT_FALSE(rig.state.doc.modified);
    rig.play();
    rig.player.stop(rig.state, rig.services);
    EXPECT_EQ(rig.prompts.messages().size(), 1u) << name;
  }
}

TEST(MediaOpen, NoDiscIsNotReady) {
  ScratchDir dir;
  MediaRig rig(dir.path("none.cue").string());
  rig.state.doc.lengthSeconds = 7;
  EXPECT_EQ(rig.open(dir.path("Track02.cda").string()), fileio::OpenResult::Failed);
  EXPECT_EQ(rig.prompts.messages(), std::vector<std::string>{fileio::kCdNotReady});
  // Nothing half open: Play and Stop after it say nothing more.
  rig.play();
  rig.player.stop(rig.state, rig.services);
  EXPECT_EQ(rig.prompts.messages().size(), 1u);
}

// Open from the dialog stops what sounds while the kind is still the old one: a WAV, an MP3 or a
// CD track opened after an MP3 or a CD track leaves nothing sounding, and no media command goes
// to a device that is not open (the first CD open says nothing).
TEST(MediaOpen, OpenFromTheDialogStopsWhatSoundsBeforeTheKindChanges) {
  ScratchDir dir;
  const std::string mp3 = testing::encodedTone(dir, "song.mp3", 3.0);
  ASSERT_FALSE(mp3.empty());
  const std::string disc = testing::discImage(dir, {150, 225});
  const std::string wav =
      dir.write("plain.wav", testing::canonicalWav(2, 44100, 16, testing::Bytes(44100 * 4, 0)));
  const std::string track1 = dir.path("Track01.cda").string();
  const std::string track2 = dir.path("Track02.cda").string();
  struct Row {
    const char* name;
    std::string sounding;  // opened and played first; empty: nothing
    std::string chosen;    // then chosen in Open's dialog
    fileio::OpenResult result;
  };
  for (const Row& r : {Row{"MP3, then a WAV", mp3, wav, fileio::OpenResult::Loaded},
                       Row{"CD, then a WAV", track1, wav, fileio::OpenResult::Loaded},
                       Row{"CD, then an MP3", track2, mp3, fileio::OpenResult::NotDecoded},
                       Row{"MP3, then a CD", mp3, track1, fileio::OpenResult::NotDecoded},
                       Row{"the first CD", "", track2, fileio::OpenResult::NotDecoded}}) {
    SCOPED_TRACE(r.name);
    MediaRig rig(disc);
    if (!r.sounding.empty()) {
      ASSERT_EQ(rig.open(r.sounding), fileio::OpenResult::NotDecoded);
      rig.play();
      ASSERT_TRUE(rig.media.active());
    }
    rig.prompts.choose(r.chosen);
    EXPECT_EQ(audio::open(rig.state, rig.services).result, r.result);
    EXPECT_EQ(rig.state.doc.fileKind, fileKindOf(r.chosen));
    EXPECT_FALSE(rig.media.active()) << "the track before sounds on";
    EXPECT_EQ(rig.prompts.messages(), std::vector<std::string>{});
    // Stop acts on what is loaded now and says nothing.
    rig.player.stop(rig.state, rig.services);
    EXPECT_EQ(rig.prompts.messages(), std::vector<std::string>{});
  }
}

// A disc of three tracks: 2 s, 3 s and 1 s.
class DiscPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    rig = std::make_unique<MediaRig>(testing::discImage(dir, {150, 225, 75}));
  }
  std::string track(int n) {
    return dir.path("folder.v2/Track0" + std::to_string(n) + ".cda").string();
  }
  std::string position() { return rig->media.query("status cd position").value_or("?"); }

  ScratchDir dir;
  std::unique_ptr<MediaRig> rig;
};

TEST_F(DiscPlayer, OpenReadsTheTrackFromTheName) {
  ASSERT_EQ(rig->open(track(2)), fileio::OpenResult::NotDecoded);
  const AppState& s = rig->state;
  EXPECT_EQ(s.playback.trackCount, 3);
  EXPECT_EQ(s.playback.trackNumber, 2);
  EXPECT_EQ(s.doc.lengthSeconds, 3);
  EXPECT_EQ(s.doc.lengthTicks, 15);
  EXPECT_EQ(s.texts.total, "00:03");
  EXPECT_EQ(s.texts.prevTip0, "Previos Track");
  EXPECT_EQ(s.texts.prevTip1, "Previous Track");
  EXPECT_EQ(s.texts.nextTip, "Next Track");
  EXPECT_EQ(position(), "02:00:00:00");  // seeked to the track
  EXPECT_TRUE(rig->prompts.messages().empty());
}

TEST_F(DiscPlayer, PlayTicksAndStop) {
  ASSERT_EQ(rig->open(track(1)), fileio::OpenResult::NotDecoded);
  rig->play();
  EXPECT_TRUE(rig->state.playback.timerOn);
  sleepMs(1300);
  rig->tick();
  EXPECT_EQ(rig->state.texts.nnow, "0:01");
  EXPECT_EQ(rig->state.playback.playTicks, 5);
  rig->player.stop(rig->state, rig->services);
  EXPECT_EQ(position(), "01:00:00:00");
  EXPECT_FALSE(rig->media.active());
  EXPECT_TRUE(rig->prompts.messages().empty());
}

// Next and Previous step through the disc; at its ends Next seeks to track 1 and Previous does
// nothing.
TEST_F(DiscPlayer, NextAndPrevious) {
  struct Row {
    int openTrack;
    bool next;
    int trackAfter;
    const char* positionAfter;  // the track part of the position
    const char* caption;        // empty: unchanged
  };
  for (const Row r :
       {Row{1, true, 2, "02", "Kelvora | File::Track2.cda"}, Row{3, true, 3, "01", ""},
        Row{3, false, 2, "02", "Kelvora | File::Track2.cda"}, Row{1, false, 1, "01", ""}}) {
    rig = std::make_unique<MediaRig>(dir.path("disc.cue").string());
    ASSERT_EQ(rig->open(track(r.openTrack)), fileio::OpenResult::NotDecoded);
    rig->state.texts.caption = "";
    rig->play();
    if (r.next) {
      rig->player.next(rig->state, rig->services);
    } else {
      rig->player.previous(rig->state, rig->services);
    }
    EXPECT_EQ(rig->state.playback.trackNumber, r.trackAfter) << r.openTrack << r.next;
    EXPECT_EQ(position().substr(0, 2), r.positionAfter) << r.openTrack << r.next;
    EXPECT_EQ(rig->state.texts.caption, r.caption) << r.openTrack << r.next;
    EXPECT_TRUE(rig->prompts.messages().empty());
    rig->player.stop(rig->state, rig->services);
  }
}

}  // namespace
}  // namespace kelvora::audio

namespace kelvora::audio {
namespace {

// Rip CD Audio: the loaded track plays while the recorder captures, and the position timer ends
// the recording one second before the track does.
TEST_F(DiscPlayer, RipStopsASecondBeforeTheEndOfTheTrack) {
  ASSERT_EQ(rig->open(track(2)), fileio::OpenResult::NotDecoded);  // 3 s
  platform::NullCaptureDevice capture;
  Recorder recorder(capture, rig->player);
  recorder.panel().setRip(true);
  ASSERT_TRUE(recorder.start(rig->state, rig->services));
  EXPECT_TRUE(rig->media.active());  // the track plays
  const auto t0 = std::chrono::steady_clock::now();
  bool redraw = false;
  while (rig->state.playback.recording &&
         std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5)) {
    sleepMs(200);
    redraw = recorder.tick(rig->state, rig->services);
  }
  ASSERT_FALSE(rig->state.playback.recording);
  EXPECT_TRUE(redraw);  // the tick that ended the rip asks for the scope to show the recording
  EXPECT_FALSE(rig->media.active());     // "stop cd"
  EXPECT_EQ(position(), "02:00:00:00");  // and back to the track's start
  const AppState& s = rig->state;
  EXPECT_EQ(rig->prompts.messages(), std::vector<std::string>{kRippedLoaded});
  EXPECT_EQ(s.doc.docName, "track2.wav");
  EXPECT_EQ(s.doc.fileKind, "wav");
  EXPECT_EQ(s.doc.lengthSeconds, 2);  // the 3 s track less a second, in whole seconds
  EXPECT_NEAR(static_cast<double>(s.doc.lastWord) / 2 / 44100, 2.0, 0.35);
}

// Exit's "close all": no stream or drive stays open once the window may close.
TEST_F(DiscPlayer, ExitClosesEveryMediaDevice) {
  ASSERT_EQ(rig->open(track(1)), fileio::OpenResult::NotDecoded);
  rig->play();
  ASSERT_TRUE(rig->media.active());
  platform::MemorySettings settings;
  ASSERT_TRUE(shell::requestExit(rig->state, rig->services, settings));
  EXPECT_FALSE(rig->media.active());
  EXPECT_FALSE(rig->media.query("status cd position"));
}

}  // namespace
}  // namespace kelvora::audio

namespace kelvora::audio {
namespace {

// The engine hands the media kinds to the media player, here over the null layer, which refuses
// everything, and the null sound device.
using Rig = testing::PlayerRig;

TEST(MediaKinds, GoToTheMediaLayer) {
  for (const char* kind : {"mp3", "wma", "cda"}) {
    Rig rig;
    rig.state.doc.fileKind = kind;
    rig.play();
    ASSERT_EQ(rig.prompts.messages().size(), 1u) << kind;
    EXPECT_EQ(rig.prompts.messages()[0], "No media player is available.");
    // A graph that does not run ends Play; the command strings' failures do not.
    EXPECT_EQ(rig.state.playback.timerOn, std::string(kind) != "mp3") << kind;
    rig.run(200);
    rig.pause();
    rig.stop();
    EXPECT_FALSE(rig.state.playback.timerOn);
    EXPECT_EQ(rig.player.playBuffer(), nullptr);
  }
}

TEST(MediaKinds, PlayLoopRefusals) {
  struct Row {
    const char* kind;
    const char* message;  // nullptr: refused without a message
  };
  for (const Row r : {Row{"mp3", audio::kMp3NoLoop}, Row{"cda", audio::kCdNoLoop},
                      Row{"wma", nullptr}, Row{"xyz", nullptr}}) {
    Rig rig;
    // After a WMA or unknown-kind open: two words in the store, `lastWord` 10, no audio.
    rig.state.doc.samples.dimension(1);
    rig.state.doc.lastWord = 10;
    rig.state.doc.audioBytes = 0;
    rig.state.doc.fileKind = r.kind;
    rig.playLoop();
    EXPECT_EQ(rig.player.playBuffer(), nullptr) << r.kind;
    const auto shown = rig.prompts.messages();
    if (r.message) {
      ASSERT_EQ(shown.size(), 1u) << r.kind;
      EXPECT_EQ(shown[0], r.message);
    } else {
      EXPECT_TRUE(shown.empty()) << r.kind;
    }
  }
}

}  // namespace
}  // namespace kelvora::audio
