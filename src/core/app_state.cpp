/*
 * Keeps the window texts and the view in step with the shared AppState after a document changes:
 * the length, format, caption and view reset, plus the recent-files list. eraseWaveform empties
 * the store and then calls showLength, so Total shows the zero length.
 */
#include "core/app_state.h"

#include <cmath>

#include "core/numeric.h"

namespace kelvora {

void showLength(AppState& state) {
  // The truncated value is stored back into the document, not just shown; for example 12.7 s
  // becomes 12 s.
  state.doc.lengthSeconds = std::floor(state.doc.lengthSeconds);
  state.texts.total = lengthDisplayText(state.doc.lengthSeconds);
}

std::string durationText(float lengthSeconds) {
  return formatNumber(roundDecimals(lengthSeconds, 2));
}

void showFormat(AppState& state) {
  const Document& doc = state.doc;
  const bool stereo = doc.channels == 2;
  state.texts.channels = stereo ? "Stereo" : "Mono";
  state.texts.convChannel = stereo ? "Convert stereo to mono" : "Convert mono to stereo";
  state.texts.bitRate = std::to_string(doc.bitsPerSample) + " BITS";
  // Any other bit depth leaves convBits as it stood.
  if (doc.bitsPerSample == 8) state.texts.convBits = "Convert 8 bit to 16 bit";
  if (doc.bitsPerSample == 16) state.texts.convBits = "Convert 16 bit to 8 bit";
  state.texts.sampRate = std::to_string(doc.sampleRate);
  state.texts.duration = durationText(doc.lengthSeconds);
}

void rememberOpened(AppState& state, const std::string& path) {
  auto& recent = state.recentFiles;
  // Removing earlier copies first means reopening a listed file moves it to the front rather than
  // listing it twice.
  std::erase(recent, path);
  recent.insert(recent.begin(), path);
  if (recent.size() > kRecentFiles) recent.resize(kRecentFiles);
}

void eraseWaveform(AppState& state) {
  erase(state.doc);
  state.doc.lengthSeconds = 0;
  state.doc.dataBytes = 0;
  showLength(state);
}

std::string windowCaption(const AppState& state) {
  return state.texts.caption + (state.doc.modified ? "*" : "");
}

void resetView(AppState& state) {
  // The length is rounded before scaling, so 2.6 s gives a span of 3000 ms.
  state.view.spanMs = roundToInt64(state.doc.lengthSeconds) * 1000;
  state.view.viewStart = 0;
}

}  // namespace kelvora
