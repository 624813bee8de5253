#pragma once
// What playback asks of the media layers that play the kinds the store does not hold (MP3, WMA,
// CD audio): command strings with result codes and replies, and the media graph of an MP3.
// The null layer below reports failure for everything and has no graph.

#include <optional>
#include <string>

#include "platform/peaks.h"
#include "platform/prompts.h"

namespace kelvora::platform {

class MediaLayer {
 public:
  virtual ~MediaLayer() = default;

  // The command-string layer: 0 on success, else a code for errorText().
  virtual int sendCommand(const std::string& command) = 0;
  // A status query's reply, or nothing when it failed.
  virtual std::optional<std::string> query(const std::string& command) = 0;
  virtual std::string errorText(int code) = 0;

  // The media graph of the MP3 opened last; none before the first MP3 open. Rendering a file
  // replaces the graph; a file that cannot be rendered leaves no graph and returns a code for
  // errorText().
  virtual int renderFile(const std::string& path) = 0;
  virtual bool hasGraph() const = 0;
  // Closes every device and releases the graph (exit).
  virtual void releaseAll() = 0;
  virtual bool setRate(double rate) = 0;
  virtual double rate() = 0;
  virtual bool run() = 0;
  virtual bool pause() = 0;
  virtual bool stop() = 0;
  virtual double position() = 0;  // seconds
  virtual bool setPosition(double seconds) = 0;
  virtual double duration() = 0;                 // seconds
  virtual bool setVolume(int hundredthsDb) = 0;  // 0..-5000
  virtual bool setBalance(int balance) = 0;      // -10000..10000
  // The largest sample of each channel (full scale 1) of what played since the last call, for
  // the meters; zeros from a layer that cannot tell.
  virtual Peaks takePeaks() { return {}; }
};

class NullMediaLayer final : public MediaLayer {
 public:
  int sendCommand(const std::string&) override { return 1; }
  std::optional<std::string> query(const std::string&) override { return std::nullopt; }
  std::string errorText(int) override { return "No media player is available."; }
  int renderFile(const std::string&) override { return 1; }
  bool hasGraph() const override { return false; }
  void releaseAll() override {}
  bool setRate(double) override { return false; }
  double rate() override { return 0; }
  bool run() override { return false; }
  bool pause() override { return false; }
  bool stop() override { return false; }
  double position() override { return 0; }
  bool setPosition(double) override { return false; }
  double duration() override { return 0; }
  bool setVolume(int) override { return false; }
  bool setBalance(int) override { return false; }
};

// A media command: one command string to the layer, true when it succeeded. A failure's text
// goes to `reason` when one is given, and is shown when `showErrors` is set. Open and the media
// player send every command string through this.
inline bool mediaCommand(MediaLayer& media, Prompts& prompts, const std::string& command,
                         bool showErrors, std::string* reason = nullptr) {
  const int code = media.sendCommand(command);
  if (code == 0) return true;
  if (!showErrors && reason == nullptr) return false;
  const std::string text = media.errorText(code);
  if (reason != nullptr) *reason = text;
  if (showErrors) prompts.message(text);
  return false;
}

}  // namespace kelvora::platform
