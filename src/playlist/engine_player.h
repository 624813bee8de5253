#pragma once
// Playing a list's tracks through the playback engine: what the window and kelvora-cli share.

#include <functional>
#include <string>

#include "audio/player.h"
#include "playlist/playlist.h"

namespace kelvora::playlist {

class EngineTrackPlayer : public TrackPlayer {
 public:
  // `wait` lets time pass as the caller's loop does; `onStarting` hears of each track.
  EngineTrackPlayer(AppState& state, platform::Services& services, audio::Player& player,
                    std::function<void()> wait,
                    std::function<void(int, const std::string&)> onStarting = {})
      : state_(state),
        services_(services),
        player_(player),
        wait_(std::move(wait)),
        onStarting_(std::move(onStarting)) {}

  bool play() override { return player_.play(state_, services_); }
  void stop() override { player_.stop(state_, services_); }
  // A track too short for the position timer still plays to its end before the next one.
  bool playing() override { return state_.playback.timerOn || player_.sounding(); }
  void wait() override { wait_(); }
  void starting(int row, const std::string& path) override {
    if (onStarting_) onStarting_(row, path);
  }

 private:
  AppState& state_;
  platform::Services& services_;
  audio::Player& player_;
  std::function<void()> wait_;
  std::function<void(int, const std::string&)> onStarting_;
};

}  // namespace kelvora::playlist
