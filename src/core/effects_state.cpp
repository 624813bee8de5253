/*
 * Holds the fixed description of the effects window: one table of parameter boxes per effect,
 * gathered with each effect's box names into kPanels in chain order. effectPanels hands that array
 * out by reference, and startTexts copies each control's start text into per-effect string lists,
 * which is how EffectsState::texts begins. Each panel's span points into a static table, so its
 * controls stay valid for the whole run.
 */
#include "core/effects_state.h"

namespace kelvora {

namespace {

using L = TextLimit;

// Slider example for Center: a knob at y = 10 writes floor(10 × 160 + 80) = 1680, and the top, y =
// 100, writes 16080, above the 16000 that OK holds the text to.
constexpr EffectControl kNotch[] = {
    {"Center", "2960", 0, L::OnOk, 80, 16000, 160, 80},
    {"Gain", "10", 2, L::OnOk, -15, 15, 0.3, -15},
    {"Bandwidth", "6", 1, L::OnOk, 1, 36, 0.36, 0},
};
constexpr EffectControl kChorus[] = {
    {"Delay", "4", 5, L::OnRelease, 0, 20, 0.2, 0},
    {"Depth", "24", 1, L::OnRelease, 0, 100, 1, 0},
    {"Feed back", "-54", 2, L::OnRelease, -100, 100, 2, -100},
    {"Wet/Dry Mix", "23", 0, L::OnRelease, 0, 100, 1, 0},
    {"Phase", "0", 6, L::OnRelease, 0, 4, 0.04, 0},
    {"Frequency", "2", 3, L::OnRelease, 0, 10, 0.1, 0},
};
constexpr EffectControl kDistortion[] = {
    {"Edge", "23", 1, L::OnOk, 0, 100, 1, 0},
    {"Gain", "-41", 0, L::OnOk, -60, 0, 0.6, -60},
    {"Post EQ BW", "200", 3, L::OnOk, 100, 8000, 80, 100},
    {"Post EQ Center Freq", "1940", 2, L::OnOk, 100, 8000, 80, 100},
    {"Prelow", "2100", 4, L::OnOk, 100, 8000, 80, 100},
};
constexpr EffectControl kGargle[] = {
    {"Delay", "190", 0, L::OnRelease, 1, 1000, 10, 0},
};
// Waves is an inverted panel, so y is first taken as 100 − y; Gain then writes floor(y × 0.96 −
// 96), from −96 at y = 0 up to 0 at y = 100, its whole range.
constexpr EffectControl kWaves[] = {
    {"Gain", "-24", 0, L::OnOk, -96, 0, 0.96, -96},
    {"High Freq.", "769", 3, L::OnOk, 1, 999, 9.99, 0},
    {"Reverb Mix", "-24", 1, L::OnOk, -96, 0, 0.96, -96},
    {"Reverb Time Freq", "2300", 2, L::OnOk, 1, 3000, 30, 0},
};
constexpr EffectControl kCompressor[] = {
    {"Gain", "32", 0, L::OnOk, -60, 60, 1.2, -60},
    {"Predelay", "3", 5, L::OnOk, 0, 4, 0.04, 0},
    {"Ratio", "78", 4, L::OnOk, 1, 100, 1, 0},
    {"Attack", "312", 1, L::OnOk, 1, 500, 4, 0},
    {"Release", "2280", 2, L::OnOk, 50, 3000, 30, 0},
    {"Threshold", "-15", 3, L::OnOk, -60, 0, 0.6, -60},
};
// With TextLimit None the text is never held to a range, so the 0..0 bounds here bound nothing.
constexpr EffectControl kFlanger[] = {
    {"Freq", "7", 3, L::None, 0, 0, 0.1, 0},   {"Delay", "3", 5, L::None, 0, 0, 0.04, 0},
    {"Depth", "77", 1, L::None, 0, 0, 1, 0},   {"Feed back", "50", 2, L::None, 0, 0, 2, -100},
    {"Phase", "3", 6, L::None, 0, 0, 0.04, 0}, {"Wet/Dry Mix", "76", 0, L::None, 0, 0, 1, 0},
};

const std::array<EffectPanel, kEffectCount> kPanels = {{
    {"Notch Filter", "CheckEQ", false, nullptr, nullptr, kNotch},
    {"Chorus", "CheckChorus", false, "CheckChorusSine", "CheckChorusTri", kChorus},
    {"Distortion", "CheckDist", false, nullptr, nullptr, kDistortion},
    {"Gargle", "CheckGarg", false, "CheckGargSine", "CheckGargTri", kGargle},
    {"Waves", "CheckWave", true, nullptr, nullptr, kWaves},
    {"Compressor", "CheckComp", true, nullptr, nullptr, kCompressor},
    {"Flanger", "CheckF", true, "FCheckSin", "FCheckTri", kFlanger},
}};

}  // namespace

const std::array<EffectPanel, kEffectCount>& effectPanels() {
  return kPanels;
}

std::array<std::vector<std::string>, kEffectCount> EffectsState::startTexts() {
  std::array<std::vector<std::string>, kEffectCount> texts;
  for (int e = 0; e < kEffectCount; ++e)
    for (const auto& c : kPanels[e].controls) texts[e].emplace_back(c.start);
  return texts;
}

}  // namespace kelvora
