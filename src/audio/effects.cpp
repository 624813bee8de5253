#include "audio/effects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "core/numeric.h"

namespace kelvora::audio {

namespace fx = platform::fx;

std::optional<double> numberOfText(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<fx::EffectParams> effectRecord(const EffectsState& state, int effect) {
  fx::EffectParams p = fx::defaultParams(effect);
  const auto& panel = effectPanels()[effect];
  const auto fields = fx::paramFields(effect);
  for (std::size_t i = 0; i < panel.controls.size(); ++i) {
    const auto& control = panel.controls[i];
    const auto number = numberOfText(state.texts[effect][i]);
    if (!number) return std::nullopt;
    // Whole fields, and every reverb text, are read as 32-bit whole numbers; the rest as floats.
    const bool whole = fields[control.field].whole || effect == 4;
    double value = *number;
    if (whole) {
      value = roundHalfEven(value);
      if (value < std::numeric_limits<std::int32_t>::min() ||
          value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    } else {
      value = static_cast<float>(value);
    }
    // The reverb's high-frequency box holds the ratio in thousandths.
    if (effect == 4 && control.field == 3) value = static_cast<float>(value * 0.001);
    fx::setFieldValue(p, control.field, value);
  }
  const int shape = effect == 1 ? kChorusShape : effect == 3 ? kGargleShape : kFlangerShape;
  const std::int32_t waveform = state.sine[shape] ? fx::kSine : fx::kTriangle;
  if (auto* c = std::get_if<fx::ChorusParams>(&p)) c->waveform = waveform;
  if (auto* g = std::get_if<fx::GargleParams>(&p)) g->waveform = waveform;
  if (auto* f = std::get_if<fx::FlangerParams>(&p)) f->waveform = waveform;
  return p;
}

std::string sliderText(int effect, int control, double y) {
  const auto& panel = effectPanels()[effect];
  const auto& c = panel.controls[control];
  const double position = panel.inverted ? 100 - y : y;
  return formatNumber(std::floor(position * c.scale + c.offset));
}

void limitText(EffectsState& state, int effect, int control) {
  const auto& c = effectPanels()[effect].controls[control];
  const auto number = numberOfText(state.texts[effect][control]);
  if (!number) return;
  const double whole = roundHalfEven(*number);
  state.texts[effect][control] = formatNumber(std::clamp(whole, c.low, c.high));
}

void sliderReleased(EffectsState& state, int effect, int control) {
  if (effectPanels()[effect].controls[control].limit == TextLimit::OnRelease)
    limitText(state, effect, control);
}

void effectsOk(EffectsState& state) {
  for (const int effect : {5, 2, 0, 4}) {
    const auto& controls = effectPanels()[effect].controls;
    for (std::size_t i = 0; i < controls.size(); ++i)
      if (controls[i].limit == TextLimit::OnOk) limitText(state, effect, static_cast<int>(i));
  }
  state.effectCommand = "go";
}

void effectsCancel(EffectsState& state) {
  state.fxTimerOn = false;
  state.enabled.fill(false);
}

void setWaveShape(EffectsState& state, int pair, bool sineTicked) {
  state.sine[pair] = sineTicked;
}

void setBassBoost(EffectsState& state, bool ticked) {
  state.bassBoost = ticked;
  if (!ticked) return;
  state.noiseReduction = false;
  state.texts[0][0] = "80";
  state.texts[0][1] = "14";
}

void setNoiseReduction(EffectsState& state, bool ticked) {
  state.noiseReduction = ticked;
  if (!ticked) return;
  state.bassBoost = false;
  state.texts[0][0] = "4000";
  state.texts[0][1] = "-14";
  state.texts[0][2] = "12";
}

bool applyEffects(AppState& state, platform::SoundBuffer* buffer, platform::Services& services) {
  if (!buffer) return true;
  Playback& pb = state.playback;
  const EffectsState& fxState = state.effects;
  const auto failed = [&] {
    services.prompts.message(kDirectXError);
    return false;
  };
  bool stopped = false;
  if (buffer->status() != 0) {
    if (!buffer->stop()) return failed();
    pb.paused = true;
    pb.timerOn = false;
    stopped = true;
  }
  if (!buffer->setEffects({})) return failed();
  std::vector<std::string> ids;
  std::vector<int> ticked;
  for (int e = 0; e < kEffectCount; ++e)
    if (fxState.enabled[e]) {
      ids.emplace_back(fx::kEffectIds[e]);
      ticked.push_back(e);
    }
  if (!ids.empty() && !buffer->setEffects(ids)) return failed();
  for (std::size_t i = 0; i < ticked.size(); ++i) {
    const auto record = effectRecord(fxState, ticked[i]);
    if (!record || !buffer->setEffectParams(i, *record)) return failed();
  }
  // A pause of the media layer's kinds leaves this buffer out of it: it holds no part of them.
  const bool samplesPaused = state.doc.fileKind == "wav" || state.doc.fileKind == "aif";
  if (pb.paused && (stopped || samplesPaused)) {
    if (!buffer->play(platform::PlayMode::Once)) return failed();
    pb.timerOn = true;
    pb.paused = false;
  }
  return true;
}

void effectsTick(AppState& state, platform::SoundBuffer* buffer, platform::Services& services) {
  if (state.effects.effectCommand == "go") (void)applyEffects(state, buffer, services);
  state.effects.effectCommand.clear();
}

}  // namespace kelvora::audio
