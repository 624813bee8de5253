#include "dsp/amplitude.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/numeric.h"
#include "document/command_frame.h"
#include "document/undo.h"
#include "document/whole_document.h"
#include "platform/paced_yield.h"

namespace kelvora::dsp {

namespace {

constexpr int kLimit16 = 32760;  // 16-bit results stay within +-32760, not +-32767

// Every sample of a channel goes through one table built from the rule, so the rule is computed
// 65536 (or 256) times, not once per sample, and the sweep is a lookup.
using Table16 = std::array<std::int16_t, 65536>;
using Table8 = std::array<std::uint8_t, 256>;

float gainOfLevel(int level) {
  return static_cast<float>(level / 50.0);
}

// 16-bit levels: floor of gain x s; a boosted channel stops at +-32760.
std::int16_t scaled16(int s, float gain, bool boost) {
  const double p = static_cast<double>(gain) * s;
  if (boost && std::abs(p) > kLimit16)
    return static_cast<std::int16_t>(s > 0 ? kLimit16 : -kLimit16);
  return static_cast<std::int16_t>(std::clamp(std::floor(p), -32768.0, 32767.0));
}

// 16-bit equalize: s x gain in float, limited to +-32760, rounded.
std::int16_t equalized16(int s, float gain) {
  const float f = std::clamp(static_cast<float>(s) * gain, static_cast<float>(-kLimit16),
                             static_cast<float>(kLimit16));
  return static_cast<std::int16_t>(std::nearbyint(f));
}

// 8-bit, levels and equalize alike: the excursion from 128 scaled and rounded; a boosted channel
// that would leave 0..255 stops at its end.
std::uint8_t scaled8(int b, float gain, bool boost) {
  const int v = b - 128;
  const double p = static_cast<double>(gain) * v;
  if (boost && std::abs(p) > 127) return v > 0 ? 255 : 0;
  return static_cast<std::uint8_t>(std::clamp(std::nearbyint(p + 128), 0.0, 255.0));
}

Table16 table16(auto rule) {
  Table16 t{};
  for (int s = -32768; s <= 32767; ++s) t[static_cast<std::uint16_t>(s)] = rule(s);
  return t;
}

Table8 table8(float gain, bool boost) {
  Table8 t{};
  for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = scaled8(b, gain, boost);
  return t;
}

Table16 levelTable16(int level) {
  const float gain = gainOfLevel(level);
  return table16([&](int s) { return scaled16(s, gain, level > 50); });
}

Table8 levelTable8(int level) {
  return table8(gainOfLevel(level), level > 50);
}

// A channel's largest excursion: |s| for 16-bit (-32768 counts as 32768), |b - 128| for 8-bit.
// A silent channel (0) keeps its samples: there is nothing to scale to full scale.
Table16 equalizeTable16(int peak) {
  if (peak == 0) return table16([](int s) { return static_cast<std::int16_t>(s); });
  const auto gain = static_cast<float>(static_cast<double>(kLimit16) / peak);
  return table16([&](int s) { return equalized16(s, gain); });
}

Table8 equalizeTable8(int peak) {
  if (peak == 0) return table8(1.0f, false);
  return table8(static_cast<float>(127.0 / peak), false);
}

struct Peaks {
  int even = 0;  // words 0, 2, 4, ... (or low bytes)
  int odd = 0;   // words 1, 3, 5, ... (or high bytes)
};

// Measured in blocks with the pacer between them, like the sweep that follows.
Peaks peaks16(const std::int16_t* w, std::int64_t count, platform::PacedYield& pace) {
  Peaks p;
  platform::inPacedBlocks(count, document::kBlockWords, pace,
                          [&](std::int64_t begin, std::int64_t end) {
                            int even = p.even, odd = p.odd;
                            std::int64_t i = begin;
                            for (; i + 1 < end; i += 2) {
                              even = std::max(even, std::abs(static_cast<int>(w[i])));
                              odd = std::max(odd, std::abs(static_cast<int>(w[i + 1])));
                            }
                            if (i < end) even = std::max(even, std::abs(static_cast<int>(w[i])));
                            p.even = even;
                            p.odd = odd;
                          });
  return p;
}

Peaks peaks8(const std::int16_t* w, std::int64_t count, platform::PacedYield& pace) {
  Peaks p;
  platform::inPacedBlocks(count, document::kBlockWords, pace,
                          [&](std::int64_t begin, std::int64_t end) {
                            for (std::int64_t i = begin; i < end; ++i) {
                              const auto u = static_cast<std::uint16_t>(w[i]);
                              p.even = std::max(p.even, std::abs((u & 0xFF) - 128));
                              p.odd = std::max(p.odd, std::abs((u >> 8) - 128));
                            }
                          });
  return p;
}

// Words of a 16-bit document: even words through `even`, odd words through `odd`.
void apply16(std::int16_t* w, std::int64_t count, const Table16& even, const Table16& odd,
             platform::PacedYield& pace) {
  platform::inPacedBlocks(count, document::kBlockWords, pace,
                          [&](std::int64_t begin, std::int64_t end) {
                            for (std::int64_t i = begin; i < end; ++i)
                              w[i] = (i % 2 == 0 ? even : odd)[static_cast<std::uint16_t>(w[i])];
                          });
}

// Words of an 8-bit document: low bytes through `low`, high bytes through `high`.
void apply8(std::int16_t* w, std::int64_t count, const Table8& low, const Table8& high,
            platform::PacedYield& pace) {
  platform::inPacedBlocks(count, document::kBlockWords, pace,
                          [&](std::int64_t begin, std::int64_t end) {
                            for (std::int64_t i = begin; i < end; ++i) {
                              const auto u = static_cast<std::uint16_t>(w[i]);
                              w[i] = static_cast<std::int16_t>(high[u >> 8] << 8 | low[u & 0xFF]);
                            }
                          });
}

void amplify(Document& doc, const AmpSettings& s, platform::PacedYield& pace) {
  std::int16_t* w = doc.samples.data();
  const std::int64_t count = document::processedWords(doc);
  const bool stereo = doc.channels == 2;
  if (doc.bitsPerSample == 16) {
    if (s.equalize) {
      const Peaks p = peaks16(w, count, pace);
      const int left = stereo ? p.even : std::max(p.even, p.odd);
      const Table16 l = equalizeTable16(left);
      apply16(w, count, l, stereo ? equalizeTable16(p.odd) : l, pace);
      return;
    }
    // A mono document uses the left level only.
    const Table16 l = levelTable16(s.left);
    apply16(w, count, l, stereo ? levelTable16(s.right) : l, pace);
    return;
  }
  if (doc.bitsPerSample != 8 || (doc.channels != 1 && doc.channels != 2)) return;
  if (s.equalize) {
    const Peaks p = peaks8(w, count, pace);
    if (stereo) {
      apply8(w, count, equalizeTable8(p.even), equalizeTable8(p.odd), pace);
    } else {
      const Table8 t = equalizeTable8(std::max(p.even, p.odd));
      apply8(w, count, t, t, pace);
    }
    return;
  }
  // Low byte the left sample, high byte the right one; a mono document's bytes are all samples of
  // its one channel and take the left level.
  const Table8 l = levelTable8(s.left);
  apply8(w, count, l, stereo ? levelTable8(s.right) : l, pace);
}

}  // namespace

void levelChange(AmpPanel& panel, int index, const std::string& text) {
  if (index < 0 || index > 1) return;
  panel.levels[index] = text;
  if (panel.levelsLocked) panel.levels[1 - index] = text;
}

void lockToggle(AmpPanel& panel, bool ticked) {
  panel.levelsLocked = ticked;
  if (ticked) panel.levels[1] = panel.levels[0];
}

int levelOfText(const std::string& text) {
  // The slider's own range; a level outside it cannot be set there.
  return static_cast<int>(std::clamp(roundHalfEven(valueOfText(text)), 0.0, 100.0));
}

AmpSettings settingsOf(const AmpPanel& panel) {
  return {levelOfText(panel.levels[0]), levelOfText(panel.levels[1]), panel.equalize};
}

void applyAmplitude(AppState& state, platform::Services& services, const AmpSettings& settings) {
  const WaitPanelGuard frame = document::beginDocumentCommand(state, services);
  document::withUndoSnapshot(state, services, kUndoAmplification,
                             [&](const document::UndoSnapshot&) {
                               platform::PacedYield pace(services.loop);
                               amplify(state.doc, settings, pace);
                             });
  state.doc.modified = true;
}

}  // namespace kelvora::dsp
