#include "audio/media_player.h"

#include "core/numeric.h"

namespace kelvora::audio {

std::int32_t graphVolume(double playVolume) {
  return static_cast<std::int32_t>(roundToInt64(-(100 - playVolume) * 50));
}

MediaPlayer::MediaPlayer(platform::MediaLayer& media) : media_(media) {}

bool MediaPlayer::command(const std::string& command, bool showErrors,
                          platform::Services& services) {
  return platform::mediaCommand(media_, services.prompts, command, showErrors);
}

void MediaPlayer::statusQuery(const std::string& command) {
  if (auto reply = media_.query(command)) {
    reply_ = *reply;
    if (reply_.size() < 30) reply_.resize(30, ' ');
  }
}

bool MediaPlayer::play(AppState& state, platform::Services& services) {
  Document& doc = state.doc;
  Playback& pb = state.playback;
  const std::string& kind = doc.fileKind;
  if (kind == "mp3") {
    if (media_.hasGraph()) {
      const double at = roundHalfEven(media_.position());
      if (at < 0 || at == roundHalfEven(media_.duration())) media_.setPosition(0);
    }
    pb.playTicks = 0;
    doc.lengthTicks = doc.lengthSeconds * 5;
    if (!media_.run()) {
      services.prompts.message(media_.errorText(1));
      return false;
    }
  } else if (kind == "cda") {
    const std::string track = std::to_string(pb.trackNumber);
    statusQuery("status cd length track " + track);
    state.texts.total = reply_.substr(0, 5);
    command("Play cd from " + track, true, services);
  } else if (kind == "wma") {
    resetView(state);
    command("play myDevice", true, services);
  }
  return true;
}

bool MediaPlayer::resume(AppState& state, platform::Services& services) {
  const std::string& kind = state.doc.fileKind;
  if (kind == "mp3") {
    if (!media_.run()) {
      services.prompts.message(media_.errorText(1));
      return false;
    }
  } else if (kind == "cda") {
    command("play cd", true, services);
  } else if (kind == "wma") {
    command("resume mydevice", false, services);
  }
  return true;
}

void MediaPlayer::pause(AppState& state, platform::Services& services) {
  const std::string& kind = state.doc.fileKind;
  if (kind == "mp3") {
    media_.pause();
  } else if (kind == "cda") {
    command("pause cd", true, services);
  } else if (kind == "wma") {
    command("pause myDevice", true, services);
  }
}

void MediaPlayer::stop(AppState& state, platform::Services& services) {
  const std::string& kind = state.doc.fileKind;
  if (kind == "mp3") {
    media_.stop();
    media_.setPosition(0);
  } else if (kind == "cda") {
    stopDisc(state.playback, services);
  } else if (kind == "wma") {
    command("stop myDevice", false, services);
  }
}

void MediaPlayer::stopDisc(const Playback& pb, platform::Services& services) {
  command("stop cd", true, services);
  command("seek cd to " + std::to_string(pb.trackNumber), true, services);
}

bool MediaPlayer::refusesLoop(const Document& doc, platform::Services& services) {
  if (doc.fileKind == "mp3") {
    services.prompts.message(kMp3NoLoop);
    return true;
  }
  if (doc.fileKind == "cda") {
    services.prompts.message(kCdNoLoop);
    return true;
  }
  return false;
}

void MediaPlayer::setVolume(double playVolume) {
  if (media_.hasGraph()) media_.setVolume(graphVolume(playVolume));
}

void MediaPlayer::setBalance(std::int32_t pan) {
  if (media_.hasGraph()) media_.setBalance(pan);
}

bool MediaPlayer::tickDisc(AppState& state) {
  if (state.doc.fileKind != "cda") return false;
  Playback& pb = state.playback;
  statusQuery("status cd position");
  const auto minutes = static_cast<std::int64_t>(valueOfText(reply_.substr(3, 2)));
  const auto seconds = static_cast<std::int64_t>(valueOfText(reply_.substr(6, 2)));
  state.texts.nnow =
      std::to_string(minutes) + (seconds < 10 ? ":0" : ":") + std::to_string(seconds);
  if (minutes != 0 || seconds != 0) {
    pb.playTicks = (minutes * 60 + seconds) * 5;
  } else {
    // A track has just begun.
    statusQuery("status cd length track " + std::to_string(pb.trackNumber));
    state.texts.total = reply_[0] == '0' ? reply_.substr(1, 4) : reply_.substr(0, 5);
    statusQuery("status cd position");
    pb.trackNumber = static_cast<int>(valueOfText(reply_.substr(0, 2)));
    state.texts.caption = trackCaption(pb.trackNumber);
  }
  return true;
}

void MediaPlayer::changeTrack(const std::string& track, platform::Services& services) {
  command("stop cd wait", true, services);
  command("seek cd to " + track, true, services);
  command("play cd", true, services);
}

// While the list plays, Next and Prev move through its rows, not through the disc's tracks.
bool MediaPlayer::nextTrack(AppState& state, platform::Services& services) {
  Playback& pb = state.playback;
  if (state.doc.fileKind != "cda" || pb.playlistActive) return false;
  if (pb.trackNumber < pb.trackCount) {
    const std::string n = std::to_string(pb.trackNumber + 1);
    changeTrack(n, services);
    statusQuery("status cd length track " + n);
    state.texts.total = reply_.substr(0, 5);
    pb.trackNumber += 1;
    state.texts.caption = trackCaption(pb.trackNumber);
  } else {
    command("seek cd to 1", true, services);
  }
  return true;
}

bool MediaPlayer::previousTrack(AppState& state, platform::Services& services) {
  Playback& pb = state.playback;
  if (state.doc.fileKind != "cda" || pb.playlistActive) return false;
  if (pb.trackNumber > 1) {
    changeTrack(std::to_string(pb.trackNumber - 1), services);
    pb.playTicks = 0;
    pb.trackNumber -= 1;
    state.texts.caption = trackCaption(pb.trackNumber);
  }
  return true;
}

}  // namespace kelvora::audio
