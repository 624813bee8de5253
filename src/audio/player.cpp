#include "audio/player.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "audio/effects.h"
#include "core/numeric.h"

namespace kelvora::audio {

namespace {

using platform::DeviceResult;
using platform::PlayMode;

platform::PcmFormat formatOf(const Document& doc) {
  platform::PcmFormat f;
  f.channels = doc.channels;
  f.sampleRate = doc.sampleRate;
  f.bitsPerSample = doc.bitsPerSample;
  f.blockAlign = doc.bitsPerSample * doc.channels / 8;
  f.bytesPerSecond = (doc.bitsPerSample / 8) * doc.channels * doc.sampleRate;
  return f;
}

std::int64_t storeBytes(const Document& doc) {
  return static_cast<std::int64_t>(doc.samples.size()) * 2;
}

// The bytes Play asks for: all of the audio in whole frames. A document without audio (after
// Erase) has its silent store of 2 × `lastWord` bytes played instead.
std::int64_t askedBytes(const Document& doc) {
  const std::int64_t block = std::max(1, doc.bitsPerSample * doc.channels / 8);
  const std::int64_t bytes = doc.audioBytes >= block ? doc.audioBytes : 2 * doc.lastWord;
  return bytes / block * block;
}

// The same, kept within the store.
std::int64_t playExtent(const Document& doc) {
  const std::int64_t block = std::max(1, doc.bitsPerSample * doc.channels / 8);
  return std::min(askedBytes(doc), storeBytes(doc) / block * block);
}

// The marked region as the selection boxes give it, in the scope's units: `selStart` and
// `selLength` count two per frame whatever the format, so bytes are channels × units × bits \ 16.
struct Region {
  std::int64_t left = 0;
  std::int64_t width = 0;
  std::int64_t selStart = 0;
  std::int64_t selLength = 0;
  std::int64_t playTicks = 0;
};

// Play reads a box's left edge this many twips early.
constexpr double kBoxLeftOffset = 20;

Region regionOf(const AppState& state) {
  const Document& doc = state.doc;
  const ViewState& view = state.view;
  Region g;
  g.left = roundToInt64(state.sel.boxLeft - kBoxLeftOffset);
  g.width = roundToInt64(state.sel.boxWidth);
  const double r = static_cast<double>(g.left) / kViewTwips;
  const double span = static_cast<double>(view.spanMs);
  g.selStart = static_cast<std::int64_t>(std::floor(r * span * doc.sampleRate / 500 / 2)) * 2 +
               view.viewStart;
  g.selLength =
      (roundToInt64(static_cast<double>(g.width) / kViewTwips * span * doc.sampleRate / 500) / 2) *
      2;
  const std::int64_t ticks = roundToInt64(r * span / 200);
  const double t0 = doc.lastWord > 0 ? static_cast<double>(view.viewStart) /
                                           static_cast<double>(doc.lastWord) * doc.lengthSeconds
                                     : 0.0;
  g.playTicks = roundToInt64(t0 * 5 + static_cast<double>(ticks));
  return g;
}

std::int64_t regionBytes(const Document& doc, std::int64_t units) {
  return doc.channels * units * doc.bitsPerSample / 16;
}

bool shown(const DeviceResult& r, platform::Services& services) {
  if (!r) services.prompts.message(r.error());
  return r.ok();
}

bool playing(const platform::SoundBuffer* b) {
  return b && (b->status() & platform::kStatusPlaying) != 0;
}

std::int64_t bytesPerSecond(const Document& doc) {
  return std::max<std::int64_t>(1, (doc.bitsPerSample / 8) * doc.channels * doc.sampleRate);
}

// The store's bytes from `offset` on, sharing its memory.
std::shared_ptr<const std::uint8_t> storeBytesFrom(const Document& doc, std::int64_t offset) {
  const std::shared_ptr<const std::int16_t> words = doc.samples.share();
  if (!words) return nullptr;
  return {words, reinterpret_cast<const std::uint8_t*>(words.get()) + offset};
}

// One interval of the position timer counted as the timer counts it: 70 events make 71 ticks.
void countTick(Playback& pb) {
  pb.playTicks += 1;
  if (pb.driftCount == 69) {
    pb.driftCount = 0;
    pb.playTicks += 1;
  } else {
    pb.driftCount += 1;
  }
}

constexpr const char* kNoMemory = "There is not enough memory for the sound buffers.";

}  // namespace

std::int32_t bufferVolume(double playVolume) {
  return static_cast<std::int32_t>(roundToInt64(playVolume * 30 - 3000));
}

std::string timerText(std::int64_t playTicks) {
  const std::int64_t minutes = playTicks / 300;
  const std::int64_t seconds = (playTicks % 300) / 5;
  return std::to_string(minutes) + (seconds < 10 ? ":0" : ":") + std::to_string(seconds);
}

void markPlayRegion(AppState& state, double startMs, std::optional<double> lengthMs) {
  const Document& doc = state.doc;
  ViewState& view = state.view;
  Selection& sel = state.sel;
  const auto frame = static_cast<std::int64_t>(startMs * doc.sampleRate / 1000);
  view.viewStart = 2 * frame;  // the scope's unit: two per frame in every format
  view.spanMs = std::max<std::int64_t>(2000, static_cast<std::int64_t>(lengthMs.value_or(0)));
  sel.lBoxVisible = true;
  sel.rBoxVisible = false;
  sel.boxLeft = kBoxLeftOffset;  // the region starts at the view's left edge
  sel.boxWidth = lengthMs ? *lengthMs / static_cast<double>(view.spanMs) * kViewTwips : 0;
  const Region g = regionOf(state);
  sel.selStart = g.selStart;
  sel.selLength = g.selLength;
}

Player::Player(platform::SoundDevice& device, platform::MediaLayer& media)
    : device_(device), media_(media) {}

Player::~Player() = default;

std::int64_t Player::heardBytes(const AppState& state) const {
  if (!playBuffer_) return 0;
  if (looping_) return loopOffset_ + playBuffer_->position();
  if (state.doc.largeFile && playBuffer2_) {
    const std::int64_t second = playBuffer2_->position();
    if (playing(playBuffer2_.get()) || (second > 0 && !playing(playBuffer_.get())))
      return kBufferBytes + second;
  }
  return playBuffer_->position();
}

bool Player::sounding() const {
  return playing(playBuffer_.get()) || playing(playBuffer2_.get());
}

void Player::applyVolumeAndPan(AppState& state) {
  const std::int32_t volume = bufferVolume(state.playback.volume);
  const std::int32_t pan = bufferPan(state.playback.balance);
  for (auto* b : {playBuffer_.get(), state.doc.largeFile ? playBuffer2_.get() : nullptr}) {
    if (!b) continue;
    (void)b->setVolume(volume);
    (void)b->setPan(pan);
  }
}

void Player::stopBuffers(bool rewind) {
  for (auto* b : {playBuffer_.get(), playBuffer2_.get()}) {
    if (!b) continue;
    (void)b->stop();
    if (rewind) (void)b->setPosition(0);
  }
}

// Once the buffers are stopped the store may change or go: they let go of its memory, and the
// overflow store made over it goes with them.
void Player::releaseStore(AppState& state) {
  if (!storeShared_) return;
  for (auto* b : {playBuffer_.get(), playBuffer2_.get()})
    if (b) (void)b->share(nullptr, 0);
  if (overflowShared_) state.doc.overflow = SampleStore();
  storeShared_ = overflowShared_ = false;
}

bool Player::resume(AppState& state, platform::Services& services) {
  Document& doc = state.doc;
  Playback& pb = state.playback;
  if (isMediaKind(doc.fileKind)) {
    if (!media_.resume(state, services)) return false;
  } else if (isSampleKind(doc.fileKind)) {
    // Stop has let go of the store since (or nothing has played yet): play it afresh.
    if (!storeShared_) {
      pb.paused = false;
      return play(state, services);
    }
    const bool second = doc.largeFile && playBuffer2_ && pb.switchTick < pb.playTicks;
    platform::SoundBuffer* b = second ? playBuffer2_.get() : playBuffer_.get();
    if (!shown(b->play(PlayMode::Once), services)) return false;
  }
  pb.timerOn = true;
  pb.paused = false;
  return true;
}

// The buffers play the store where it lies, with no copy: the first its first 50,000,000 bytes
// (or all of it), the second, over the overflow store, the rest. A failure falls back to the
// store in the first buffer once more; when that fails too, Play shows why and ends.
bool Player::prepareBuffers(AppState& state, std::int64_t extent, bool two,
                            platform::Services& services) {
  Document& doc = state.doc;
  Playback& pb = state.playback;
  const std::int64_t available = storeBytes(doc);
  DeviceResult prepared;
  try {
    pb.switchTick = kOneBufferSwitchTick;
    if (two) {
      doc.largeFile = true;
      platform::SoundBufferDesc desc2 = playBuffer_->desc();
      desc2.bytes = extent - kBufferBytes;
      auto second = device_.createBuffer(desc2);
      prepared = second.result;
      if (second.buffer) {
        playBuffer2_ = std::move(second.buffer);
        // The overflow store holds the words of the second buffer.
        doc.overflow.viewOf(doc.samples, kBufferBytes / 2,
                            static_cast<std::size_t>((desc2.bytes + 1) / 2));
        overflowShared_ = true;
        prepared = playBuffer_->share(storeBytesFrom(doc, 0), available);
        if (prepared)
          prepared =
              playBuffer2_->share(storeBytesFrom(doc, kBufferBytes), available - kBufferBytes);
        // The device continues into the second buffer in the frame after the first one's last.
        if (prepared) prepared = playBuffer_->chain(*playBuffer2_);
        pb.switchTick = kBufferBytes * 5 / bytesPerSecond(doc);
      }
    } else {
      prepared = playBuffer_->setPosition(0);
      if (prepared) prepared = playBuffer_->share(storeBytesFrom(doc, 0), available);
    }
  } catch (const std::bad_alloc&) {
    prepared = DeviceResult::failure(kNoMemory);
  }
  storeShared_ = true;
  if (!prepared) prepared = playBuffer_->share(storeBytesFrom(doc, 0), available);
  if (prepared) return true;
  services.prompts.message(prepared.error());
  return false;
}

bool Player::play(AppState& state, platform::Services& services) {
  Document& doc = state.doc;
  Playback& pb = state.playback;
  state.texts.sampRate = std::to_string(doc.sampleRate);
  if (state.waitPanelVisible) return true;
  if (pb.paused) return resume(state, services);
  if (isMediaKind(doc.fileKind)) {
    if (!media_.play(state, services)) return false;
    pb.timerOn = true;
    return true;
  }
  if (!isSampleKind(doc.fileKind)) return true;

  pb.timerIntervalMs = kTickMs;
  pb.cursorX = 0;
  looping_ = false;
  loopOffset_ = 0;
  const std::int64_t extent = playExtent(doc);
  const bool two = doc.dataBytes > kBufferBytes && extent > kBufferBytes;
  platform::SoundBufferDesc desc{platform::kPlayBufferFlags, two ? kBufferBytes : extent,
                                 formatOf(doc)};
  auto created = device_.createBuffer(desc);
  if (!created.buffer) {
    services.prompts.message(created.result.error());
    return false;
  }
  releaseStore(state);
  playBuffer_ = std::move(created.buffer);
  playBuffer2_.reset();
  doc.largeFile = false;
  if (!prepareBuffers(state, extent, two, services)) {
    releaseStore(state);
    playBuffer_.reset();
    playBuffer2_.reset();
    doc.largeFile = false;
    return false;
  }

  pb.playTicks = 0;
  state.sel.selStart = 0;
  endBytes_ = extent;
  bool inSecond = false;
  if (state.sel.lBoxVisible || state.sel.rBoxVisible) {
    const Region g = regionOf(state);
    pb.cursorX = static_cast<double>(g.left);
    state.sel.selStart = g.selStart;
    state.sel.selLength = g.selLength;
    pb.playTicks = g.playTicks;
    const std::int64_t offset = std::clamp<std::int64_t>(regionBytes(doc, g.selStart), 0, extent);
    if (doc.largeFile && playBuffer2_ && offset >= kBufferBytes) {
      if (!shown(playBuffer2_->setPosition(offset - kBufferBytes), services)) return false;
      inSecond = true;
    } else if (!shown(playBuffer_->setPosition(offset), services)) {
      return false;
    }
    // A box narrower than 100 twips plays to the end of the document.
    if (state.sel.boxWidth >= 100)
      endBytes_ =
          std::clamp<std::int64_t>(regionBytes(doc, g.selStart + g.selLength), offset, extent);
  }
  doc.lengthTicks = static_cast<float>(static_cast<double>(endBytes_) * 5 /
                                       static_cast<double>(bytesPerSecond(doc)));

  applyVolumeAndPan(state);
  media_.setBalance(bufferPan(pb.balance));

  if (doc.lastWord > 0) {
    // A refused effect has shown its error; the sound plays on without it.
    (void)applyEffects(state, playBuffer_.get(), services,
                       doc.largeFile ? playBuffer2_.get() : nullptr);
    pb.driftCount = 0;
    platform::SoundBuffer* first = inSecond ? playBuffer2_.get() : playBuffer_.get();
    if (!shown(first->play(PlayMode::Once), services)) return false;
    services.loop.yield();
    // With a span of a second or less the timer stays off for this play; the sound plays on.
    if (state.view.spanMs > 1000) pb.timerOn = true;
  }
  return true;
}

void Player::playLoop(AppState& state, platform::Services& services) {
  Document& doc = state.doc;
  Playback& pb = state.playback;
  if (media_.refusesLoop(doc, services) || doc.lastWord == 0) return;
  // From here errors end the command silently.
  if (pb.paused) {
    if (playBuffer_) (void)playBuffer_->play(PlayMode::Looping);
    pb.paused = false;
    return;
  }

  pb.timerIntervalMs = kLoopTickMs;  // a running timer keeps running; it is not started here
  pb.cursorX = 0;
  pb.playTicks = 0;
  state.sel.selStart = 0;
  const std::int64_t extent = playExtent(doc);
  const bool boxed = state.sel.lBoxVisible || state.sel.rBoxVisible;
  std::int64_t start = 0;
  std::int64_t bytes = askedBytes(doc);
  std::int64_t end = extent;
  if (boxed) {
    const Region g = regionOf(state);
    pb.cursorX = static_cast<double>(g.left);
    state.sel.selStart = g.selStart;
    pb.playTicks = g.playTicks;
    start = regionBytes(doc, g.selStart);
    bytes = regionBytes(doc, g.selLength);
    state.sel.selLength = bytes;  // a byte count after Play Loop
    end = state.sel.boxWidth >= 100 ? start + bytes : extent;
  }
  // A store smaller than the buffer asked for (after a WMA or unknown-kind open) is not looped.
  if (bytes <= 0 || start < 0 || start + bytes > storeBytes(doc)) return;

  platform::SoundBufferDesc desc{platform::kPlayBufferFlags, bytes, formatOf(doc)};
  auto created = device_.createBuffer(desc);
  if (!created.buffer) return;
  // The loop plays the store in place, from the region's first byte.
  if (!created.buffer->share(storeBytesFrom(doc, start), storeBytes(doc) - start)) return;
  releaseStore(state);
  playBuffer_ = std::move(created.buffer);
  playBuffer2_.reset();
  storeShared_ = true;
  doc.largeFile = false;
  looping_ = true;
  loopOffset_ = start;
  endBytes_ = end;
  doc.lengthTicks =
      static_cast<float>(static_cast<double>(end) * 5 / static_cast<double>(bytesPerSecond(doc)));
  (void)playBuffer_->setPosition(0);
  (void)playBuffer_->setVolume(bufferVolume(std::floor(pb.volume)));
  (void)playBuffer_->setPan(bufferPan(pb.balance));
  (void)playBuffer_->play(PlayMode::Looping);
  services.loop.yield();
}

void Player::pause(AppState& state, platform::Services& services) {
  state.playback.paused = true;
  if (isMediaKind(state.doc.fileKind)) {
    media_.pause(state, services);
  } else if (isSampleKind(state.doc.fileKind)) {
    stopBuffers(false);
  }
  state.playback.timerOn = false;
}

void Player::stop(AppState& state, platform::Services& services) {
  Playback& pb = state.playback;
  pb.paused = false;
  if (isMediaKind(state.doc.fileKind)) {
    media_.stop(state, services);
  } else if (isSampleKind(state.doc.fileKind)) {
    stopBuffers(true);
    pb.playlistActive = false;
  }
  // The commands that follow a Stop may change or replace the store.
  if (!sounding()) releaseStore(state);
  pb.playTicks = 0;
  pb.timerOn = false;
}

void Player::setVolume(AppState& state, double volume) {
  const double v = std::clamp(volume, 0.0, 100.0);
  state.playback.volume = v;
  for (auto* b : {playBuffer_.get(), state.doc.largeFile ? playBuffer2_.get() : nullptr})
    if (b) (void)b->setVolume(bufferVolume(v));
  media_.setVolume(v);
}

void Player::setBalance(AppState& state, double balance) {
  state.playback.balance = std::clamp(balance, -100.0, 100.0);
  const std::int32_t pan = bufferPan(state.playback.balance);
  for (auto* b : {playBuffer_.get(), state.doc.largeFile ? playBuffer2_.get() : nullptr})
    if (b) (void)b->setPan(pan);
  media_.setBalance(pan);
}

bool Player::tick(AppState& state, platform::Services&) {
  Document& doc = state.doc;
  Playback& pb = state.playback;
  ViewState& view = state.view;
  if (media_.tickDisc(state)) return false;
  // Play follows the heard position. A loop wraps, and the media layer plays on its own: those
  // count the timer's ticks, so a loop left with the timer of an earlier Play ends on the first
  // tick at or past `lengthTicks`.
  const bool followsSound = isSampleKind(doc.fileKind) && playBuffer_ != nullptr && !looping_;
  double e = 0;  // the play position in milliseconds
  std::int64_t heard = 0;
  if (followsSound) {
    heard = heardBytes(state);
    pb.playTicks = heard * 5 / bytesPerSecond(doc);
    e = static_cast<double>(heard) * 1000 / static_cast<double>(bytesPerSecond(doc));
  } else {
    countTick(pb);
    e = static_cast<double>(pb.playTicks) * 200;
  }
  state.texts.nnow = timerText(pb.playTicks);
  if (pb.recording) return false;

  const double ticks = static_cast<double>(pb.playTicks);
  bool ended = false;
  if (followsSound) {
    ended = !sounding() || heard >= endBytes_;
  } else if (looping_) {
    ended = ticks >= doc.lengthTicks;
  } else {
    ended = ticks > doc.lengthTicks;
  }
  if (ended) {
    pb.timerOn = false;
    if (isSampleKind(doc.fileKind)) stopBuffers(false);
  }

  const double start = view.viewStartMs;
  const double span = static_cast<double>(view.spanMs);
  if (start + span > e && e > start) pb.cursorX = (e - start) * kViewTwips / span;
  if (start + span < e && view.autoTrack) {
    view.viewStartMs = static_cast<float>(start + span);
    const double lengthMs = static_cast<double>(doc.lengthTicks) * 200;
    if (lengthMs < view.viewStartMs + span)
      view.viewStartMs = static_cast<float>(roundToInt64(lengthMs - span));
    const double divisor = doc.bitsPerSample == 16 ? 512 : 1024;
    view.viewStart = roundToInt64(view.viewStartMs * doc.sampleRate / divisor);
    return true;
  }
  return false;
}

// Moves the sound to a document byte, inside the audio and on a whole frame. While nothing
// plays only the positions move, for a resume (or the chain into the second buffer) to take up.
void Player::seekTo(AppState& state, std::int64_t position) {
  Document& doc = state.doc;
  const std::int64_t block = std::max(1, doc.bitsPerSample * doc.channels / 8);
  std::int64_t total = playBuffer_->desc().bytes + (playBuffer2_ ? playBuffer2_->desc().bytes : 0);
  if (looping_) total += loopOffset_;
  position = std::clamp<std::int64_t>(position, looping_ ? loopOffset_ : 0, total) / block * block;
  auto* first = playBuffer_.get();
  auto* second = doc.largeFile ? playBuffer2_.get() : nullptr;
  const bool inSecond = second && position >= kBufferBytes;
  if (looping_) {
    (void)first->setPosition(position - loopOffset_);
  } else if (second && !sounding()) {
    (void)first->setPosition(inSecond ? kBufferBytes : position);
    (void)second->setPosition(inSecond ? position - kBufferBytes : 0);
  } else if (inSecond) {
    if (playing(first)) (void)first->stop();
    (void)second->setPosition(position - kBufferBytes);
    if (!playing(second)) (void)second->play(PlayMode::Once);
  } else if (second) {
    (void)first->setPosition(position);
    if (!playing(first)) (void)first->play(PlayMode::Once);
    if (playing(second)) (void)second->stop();
    (void)second->setPosition(0);  // the chain continues into its start
  } else {
    (void)first->setPosition(position);
  }
  state.playback.playTicks = position * 5 / bytesPerSecond(doc);
}

namespace {

// Next and Previous while the list plays a track: the list moves to the neighbouring row, never
// before the first nor past the last. The list keeps its row apart from `trackNumber`, which a CD
// entry's Open sets to the disc's track.
void stepPlaylist(AppState& state, int step) {
  Playback& pb = state.playback;
  PlaylistState& list = state.playlist;
  const int row = list.playingRow + step;
  if (!pb.playlistActive || row < 1 || row > static_cast<int>(list.tracks.size())) return;
  list.playingRow = row;
  pb.playlistActive = false;
}

// Fast forward and rewind move the sound by about 0.45 s.
std::int64_t seekJump(const Document& doc) {
  return roundToInt64(static_cast<double>(doc.bitsPerSample) * doc.sampleRate * doc.channels /
                      17.6);
}

}  // namespace

void Player::next(AppState& state, platform::Services& services) {
  if (!media_.nextTrack(state, services) && isSampleKind(state.doc.fileKind) && playBuffer_)
    seekTo(state, heardBytes(state) + seekJump(state.doc));
  stepPlaylist(state, +1);
}

void Player::previous(AppState& state, platform::Services& services) {
  if (!media_.previousTrack(state, services) && isSampleKind(state.doc.fileKind) && playBuffer_)
    seekTo(state, heardBytes(state) - seekJump(state.doc));
  stepPlaylist(state, -1);
}

}  // namespace kelvora::audio
