/*
 * Handles playback of the kinds the sample store does not hold. CD tracks ("cda") and "wma" files
 * go through string commands to the media layer; any other kind, such as "mp3", is rendered into
 * the layer's graph. open hands openMedia to fileio::open, which picks the route by file kind, and
 * MediaPlayer's methods then dispatch play, resume, pause, stop and track moves by the same kind.
 * The last successful status reply is kept in reply_, padded to at least 30 characters so the
 * fixed-position reads in tickDisc and the track moves stay inside the string.
 */
#include "audio/media_player.h"

#include "core/numeric.h"

namespace kelvora::audio {

// Full volume maps to 0 and lower volumes go negative: 100 gives 0, 80 gives -1000 and 0 gives
// -5000.
std::int32_t graphVolume(double playVolume) {
  return static_cast<std::int32_t>(roundToInt64(-(100 - playVolume) * 50));
}

// For example, a balance of 0.5 gives 50 and -1 gives -100.
std::int32_t bufferPan(double balance) {
  return static_cast<std::int32_t>(roundToInt64(balance * 100));
}

namespace {

// The track of a CD file name: the number between "track" and the "." after it (the
// system names a disc's tracks "Track01.cda" and on); 1 when the name has none.
int trackOfName(const std::string& path) {
  // Uses the last "track" in the lowercased path. For example, "Track07.cda" gives the digits "07"
  // and so track 7. A name with no "." after it reads to the end of the string, and any value
  // outside 1..99 gives track 1.
  const std::string lower = toLower(path);
  const std::size_t t = lower.rfind("track");
  if (t == std::string::npos) return 1;
  const std::size_t d = lower.find('.', t + 5);
  const std::string digits =
      lower.substr(t + 5, d == std::string::npos ? std::string::npos : d - t - 5);
  const std::int64_t n = roundToInt64(valueOfText(digits));
  return n >= 1 && n <= 99 ? static_cast<int>(n) : 1;
}

// Reopens the disc as a shareable device in tmsf format and reads the track count from the first
// two characters of the reply ("0" when there is none). It seeks to the track named by the file,
// then reads that track's length.
fileio::OpenResult openCdTrack(AppState& state, platform::Services& services,
                               platform::MediaLayer& media, fileio::OpenOutcome& outcome) {
  Document& doc = state.doc;
  Playback& pb = state.playback;
  // True shows the layer's errors to the user; openMediaFile passes false for the same close.
  platform::mediaCommand(media, services.prompts, "close all", true, &outcome.reason);
  if (!platform::mediaCommand(media, services.prompts, "open cdaudio alias cd wait shareable",
                              false, &outcome.reason)) {
    services.prompts.message(fileio::kCdNotReady);
    return fileio::OpenResult::Failed;
  }
  platform::mediaCommand(media, services.prompts, "set cd time format tmsf wait", true,
                         &outcome.reason);
  const std::string tracks = media.query("status cd number of tracks wait").value_or("0");
  pb.trackCount = static_cast<int>(valueOfText(tracks.substr(0, 2)));
  const int track = trackOfName(doc.filePath);
  pb.trackNumber = track;
  if (track > 1)
    platform::mediaCommand(media, services.prompts, "seek cd to " + std::to_string(track), true,
                           &outcome.reason);
  const auto length = media.query("status cd length track " + std::to_string(track));
  if (!length) {
    // A track the disc does not have: nothing to play.
    outcome.reason = "The disc has no track " + std::to_string(track) + ".";
    services.prompts.message(fileio::kCdNotReady);
    return fileio::OpenResult::Failed;
  }
  // Padding with five spaces keeps the substr calls within a short reply. For example, "04:32"
  // gives 4 * 60 + 32 = 272 seconds and 1360 ticks, at five ticks a second.
  const std::string reply = *length + std::string(5, ' ');
  const auto minutes = roundToInt64(valueOfText(reply.substr(0, 2)));
  const auto seconds = roundToInt64(valueOfText(reply.substr(3, 2)));
  doc.lengthSeconds = static_cast<float>(minutes * 60 + seconds);
  doc.lengthTicks = doc.lengthSeconds * 5;
  state.texts.total = reply.substr(0, 5);
  return fileio::OpenResult::NotDecoded;
}

// The layer reports the length in milliseconds, and integer division truncates it: 125900 gives
// 125 seconds, 625 ticks, and a total built from 2 minutes and 5 seconds.
fileio::OpenResult openMediaFile(AppState& state, platform::Services& services,
                                 platform::MediaLayer& media, fileio::OpenOutcome& outcome) {
  Document& doc = state.doc;
  platform::mediaCommand(media, services.prompts, "close all", false, &outcome.reason);
  // A file the layer cannot open is said at once, rather than left for Play to find.
  if (!platform::mediaCommand(media, services.prompts,
                              "open \"" + doc.filePath + "\" alias myDevice", true,
                              &outcome.reason))
    return fileio::OpenResult::Failed;
  const std::string ms = media.query("status mydevice length").value_or("0");
  doc.lengthSeconds = static_cast<float>(roundToInt64(valueOfText(ms)) / 1000);
  doc.lengthTicks = doc.lengthSeconds * 5;
  const std::int64_t minutes = roundToInt64(doc.lengthSeconds) / 60;
  const std::int64_t seconds = roundToInt64(doc.lengthSeconds - static_cast<float>(minutes * 60));
  state.texts.total = std::to_string(minutes) + ":" + std::to_string(seconds);
  return fileio::OpenResult::NotDecoded;
}

// This route serves every kind other than "cda" and "wma". A nonzero render code is both shown and
// kept as the reason.
fileio::OpenResult renderMp3(AppState& state, platform::Services& services,
                             platform::MediaLayer& media, fileio::OpenOutcome& outcome) {
  Document& doc = state.doc;
  if (const int code = media.renderFile(doc.filePath); code != 0) {
    outcome.reason = media.errorText(code);
    services.prompts.message(outcome.reason);
    return fileio::OpenResult::Failed;
  }
  media.setRate(1.0);
  // The duration is rounded to two decimals and written to its text, and the length is read back
  // from that text so the two agree. For example, 12.345 gives "12.35" and a view span of 12350
  // ms.
  const double duration = roundDecimals(media.duration(), 2);
  state.texts.duration = formatNumber(duration);
  doc.lengthSeconds = static_cast<float>(valueOfText(state.texts.duration));
  showLength(state);
  state.texts.sampRate.clear();
  state.view.spanMs = roundToInt64(static_cast<double>(doc.lengthSeconds) * 1000);
  // The current play volume and balance are applied to the new graph straight away.
  media.setVolume(graphVolume(state.playback.volume));
  media.setBalance(bufferPan(state.playback.balance));
  state.texts.caption = fileCaption(doc.filePath);
  return fileio::OpenResult::NotDecoded;
}

// The media layer's side of Open for the kinds the store does not hold.
fileio::OpenResult openMedia(AppState& state, platform::Services& services,
                             fileio::OpenOutcome& outcome) {
  platform::MediaLayer& media = *services.media;
  const std::string& kind = state.doc.fileKind;
  if (kind == "cda") return openCdTrack(state, services, media, outcome);
  if (kind == "wma") return openMediaFile(state, services, media, outcome);
  return renderMp3(state, services, media, outcome);
}

}  // namespace

fileio::OpenOutcome open(AppState& state, platform::Services& services) {
  return fileio::open(state, services, &openMedia);
}

MediaPlayer::MediaPlayer(platform::MediaLayer& media) : media_(media) {}

bool MediaPlayer::command(const std::string& command, bool showErrors,
                          platform::Services& services) {
  return platform::mediaCommand(media_, services.prompts, command, showErrors);
}

// When no reply comes, reply_ keeps the previous one.
void MediaPlayer::statusQuery(const std::string& command) {
  if (auto reply = media_.query(command)) {
    reply_ = *reply;
    if (reply_.size() < 30) reply_.resize(30, ' ');
  }
}

// For MP3, a graph sitting before the start or at its rounded end is rewound to 0 before running.
// A "cda" track refreshes its total, then plays from its own track. A "wma" file resets the view,
// then plays. Other kinds do nothing and return true.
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

// Only an MP3 graph that fails to run returns false; "wma" resumes with its errors not shown.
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

// MP3 and CD both return to their start: the graph to position 0, the disc to the start of its
// current track.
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

// Only "mp3" and "cda" refuse, each with its own message; every other kind may loop.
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

// With no graph, as for "cda" and "wma", the volume is left unchanged.
void MediaPlayer::setVolume(double playVolume) {
  if (media_.hasGraph()) media_.setVolume(graphVolume(playVolume));
}

void MediaPlayer::setBalance(std::int32_t pan) {
  if (media_.hasGraph()) media_.setBalance(pan);
}

// Returns false for any kind but "cda", so the caller times those another way. With tmsf
// positions, a reply such as "03:01:07:20" gives minutes 1 and seconds 7, shows "1:07" and sets
// playTicks to (60 + 7) * 5 = 335.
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
    // A length with a leading zero drops it, so "04:32" shows as "4:32". The track number is then
    // read from the first two characters of a fresh position reply.
    state.texts.total = reply_[0] == '0' ? reply_.substr(1, 4) : reply_.substr(0, 5);
    statusQuery("status cd position");
    pb.trackNumber = static_cast<int>(valueOfText(reply_.substr(0, 2)));
    state.texts.caption = trackCaption(pb.trackNumber);
  }
  return true;
}

// The stop waits to finish so the seek that follows is not overtaken by it.
void MediaPlayer::changeTrack(const std::string& track, platform::Services& services) {
  command("stop cd wait", true, services);
  command("seek cd to " + track, true, services);
  command("play cd", true, services);
}

// While the list plays, Next and Prev move through its rows, not through the disc's tracks.
bool MediaPlayer::nextTrack(AppState& state, platform::Services& services) {
  Playback& pb = state.playback;
  if (state.doc.fileKind != "cda" || pb.playlistActive) return false;
  // On the last track it only seeks back to track 1, without playing or changing the caption or
  // track number.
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

// At track 1 nothing changes, yet the call still returns true. Unlike nextTrack, a move back also
// resets playTicks.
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
