#include "audio/recorder.h"

#include <algorithm>

#include "core/numeric.h"
#include "fileio/commands.h"

namespace kelvora::audio {

using platform::Answer;
using platform::Buttons;

void RecorderPanel::setOverdub(bool on) {
  overdub = on;
  if (on) rip = false;
}

void RecorderPanel::setRip(bool on) {
  rip = on;
  if (on) overdub = false;
}

Recorder::Recorder(platform::CaptureDevice& device, Player& player)
    : device_(device), player_(player) {}

void Recorder::record(AppState& state, platform::Services& services) {
  player_.stop(state, services);
  fileio::saveChangesPrompt(state, services);
  panel_.visible = true;
}

std::int64_t Recorder::capturedFrames() const {
  if (!capture_) return 0;
  return capture_->capturedBytes() / (2 * channels_);
}

bool Recorder::start(AppState& state, platform::Services& services) {
  Document& doc = state.doc;
  Playback& pb = state.playback;
  if (pb.recording) return false;
  // The recording replaces the document at Stop. Work not saved (a take among it) is offered the
  // save first, in every mode; Cancel, or a save that did not happen (a mono or 8-bit take named
  // for AIF), keeps it and records nothing.
  fileio::saveChangesPrompt(state, services);
  if (doc.closeCancelled) return false;
  if (panel_.rip) {
    if (doc.fileKind != "cda") {
      services.prompts.message(kNoCdTrack, Buttons::Ok, platform::Icon::None, kNoCdTrackTitle);
      doc.lengthTicks = doc.lengthSeconds * 5;
      return false;
    }
    doc.lengthTicks = doc.lengthSeconds * 5;
  }
  if (panel_.overdub) {
    if (doc.lengthSeconds < 2 &&
        services.prompts.message(kNoDubTrack, Buttons::OkCancel, platform::Icon::None,
                                 kNoDubTrackTitle) != Answer::Ok)
      return false;
  }
  // The capture is sized for the document's length, or for 300 s; it grows past that if need be.
  const float seconds = doc.lengthSeconds < 2 ? 300.0f : doc.lengthSeconds;
  channels_ = panel_.stereo ? 2 : 1;
  rate_ = static_cast<std::int32_t>(std::clamp(valueOfText(panel_.sampleRate), 1.0, 192000.0));
  state.texts.sampRate = std::to_string(rate_);
  platform::SoundBufferDesc desc;
  desc.flags = 0;
  desc.bytes = roundToInt64(channels_ * static_cast<double>(seconds) * rate_ * 2);
  desc.format = {1, channels_, rate_, channels_ * 2 * rate_, 2 * channels_, 16};
  capture_.reset();
  auto created = device_.createBuffer(desc);
  if (!created.buffer) {
    services.prompts.message(created.result.error());
    return false;
  }
  capture_ = std::move(created.buffer);
  if (doc.lengthSeconds < 2) {
    doc.lengthSeconds = 300;
    doc.lengthTicks = 1500;
  }
  overdub_ = panel_.overdub;
  rip_ = panel_.rip;
  // The document plays as loaded, in its own format; it is replaced only at Stop.
  if (overdub_ || rip_) player_.play(state, services);
  if (const auto started = capture_->start(); !started) {
    if (overdub_ || rip_) player_.stop(state, services);
    capture_.reset();
    services.prompts.message(started.error());
    return false;
  }
  pb.playTicks = 0;
  pb.timerIntervalMs = kTickMs;
  pb.timerOn = true;
  pb.recording = true;
  panel_.ripLabelVisible = true;
  panel_.stopEnabled = true;
  panel_.startEnabled = false;
  return true;
}

bool Recorder::tick(AppState& state, platform::Services& services) {
  Playback& pb = state.playback;
  if (!pb.recording) return player_.tick(state, services);
  if (rip_) {
    // The CD's position drives the count; the rip ends a second before the track does.
    const bool paged = player_.tick(state, services);
    if (static_cast<double>(pb.playTicks) >= state.doc.lengthTicks - 5) {
      stop(state, services);
      return true;
    }
    return paged;
  }
  pb.playTicks = capturedFrames() * 5 / rate_;
  state.texts.nnow = timerText(pb.playTicks);
  return false;
}

void Recorder::stop(AppState& state, platform::Services& services, std::int64_t maxFrames) {
  Document& doc = state.doc;
  Playback& pb = state.playback;
  if (!pb.recording) return;
  if (capture_) (void)capture_->stop();
  panel_.ripLabelVisible = false;
  panel_.stopEnabled = false;
  panel_.startEnabled = true;
  pb.timerOn = false;

  const std::int64_t frames =
      maxFrames >= 0 ? std::min(maxFrames, capturedFrames()) : capturedFrames();
  const double exactSeconds = static_cast<double>(frames) / rate_;
  if (overdub_) player_.stop(state, services);
  if (rip_) {
    player_.media().stopDisc(pb, services);
    pb.timerOn = false;
    doc.fileKind = "wav";
    services.prompts.message(kRippedLoaded);
    doc.docName = "track" + std::to_string(pb.trackNumber) + ".wav";
  }
  // Nothing plays the store now (an overdub has been stopped): it is replaced.
  player_.stop(state, services);
  installNewDocument(
      doc, {.channels = channels_,
            .sampleRate = rate_,
            .lastWord = frames * channels_,
            .audioBytes = frames * 2 * channels_,
            .dataBytes = frames * 2 * channels_,
            .lengthSeconds = static_cast<float>(static_cast<std::int64_t>(exactSeconds))});
  doc.samples.dimension(doc.lastWord);
  if (capture_) (void)capture_->read({doc.samples.data(), doc.samples.size()}, doc.audioBytes);
  showLength(state);
  state.view.spanMs = std::max<std::int64_t>(1, roundToInt64(exactSeconds * 1000));
  state.view.viewStart = 0;
  state.view.viewStartMs = 0;
  if (!overdub_ && !rip_) {
    doc.docName = "untitled";
    doc.fileKind = "wav";
  }
  if (overdub_) {
    services.prompts.message(kDubLoaded);
    doc.fileKind = "wav";
    doc.docName = "untitled.wav";
  }
  doc.filePath.clear();
  doc.modified = true;
  state.sel.clearMarks();
  state.texts.caption = fileCaption(doc.docName);
  pb.recording = false;
  pb.playTicks = 0;
}

}  // namespace kelvora::audio
