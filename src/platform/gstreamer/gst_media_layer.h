#pragma once
// The media layer on GStreamer and libcdio: our own interpreter of the command strings the
// player sends (the audio CD under the alias "cd", a media file under "myDevice"), and the media
// graph of an MP3 on a playbin. Replies keep the layouts the player reads: "tmsf" positions
// tt:mm:ss:ff, track lengths mm:ss:ff, counts and file lengths (milliseconds) in decimal.
//
// Everything here runs on the user-interface thread; GStreamer plays on its own threads. State
// changes wait (with a time limit) until they have happened, so a reply always describes the
// device as the last command left it.

#include <memory>
#include <string>

#include "platform/media_command.h"
#include "platform/media_layer.h"

namespace kelvora::platform {

struct MediaOptions {
  // The CD drive or a disc image (".cue"); empty: the system's default drive.
  std::string cdDevice;
  // A GStreamer description of the sink every stream plays into ("fakesink sync=true"); empty:
  // the desktop's audio output.
  std::string audioSink;
};

// The layer for the whole run, with its options from KELVORA_CD_DEVICE and KELVORA_MEDIA_SINK;
// with KELVORA_AUDIO=null or none the streams play into a clocked fake sink, as the null sound
// device does.
MediaOptions mediaOptionsFromEnvironment();

class GstMediaLayer final : public MediaLayer {
 public:
  explicit GstMediaLayer(MediaOptions options);
  ~GstMediaLayer() override;
  GstMediaLayer(const GstMediaLayer&) = delete;
  GstMediaLayer& operator=(const GstMediaLayer&) = delete;

  int sendCommand(const std::string& command) override;
  std::optional<std::string> query(const std::string& command) override;
  std::string errorText(int code) override;

  int renderFile(const std::string& path) override;
  bool hasGraph() const override;
  void releaseAll() override;
  bool setRate(double rate) override;
  double rate() override;
  bool run() override;
  bool pause() override;
  bool stop() override;
  double position() override;
  bool setPosition(double seconds) override;
  double duration() override;
  bool setVolume(int hundredthsDb) override;
  bool setBalance(int balance) override;
  Peaks takePeaks() override;

  // Something is sounding: the graph, the file device or the CD runs.
  bool active();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelvora::platform
