#pragma once
// The effects window's commands over `AppState::effects`: OK and the slider releases that hold
// texts within their ranges, the slider values, the presets, Cancel, the effects timer's tick,
// and applying the chain of ticked effects to the play buffer (also Play's first step once its
// buffer is ready).

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/app_state.h"
#include "fx/effect_params.h"
#include "platform/services.h"
#include "platform/sound_device.h"

namespace kelvora::audio {

inline constexpr const char* kDirectXError = " DirectX error!";

// The parameter record of effect `effect` (chain order) from the window's texts and wave shape
// boxes; empty when a text does not convert. Values are not checked against ranges here: the
// sound device refuses what its effect does not accept.
std::optional<fx::EffectParams> effectRecord(const EffectsState& fx, int effect);

// The text a slider writes with its knob `y` pixels from the top of its track.
std::string sliderText(int effect, int control, double y);
// Holds a box's text within its range as a whole number (half to even), if it converts.
void limitText(EffectsState& fx, int effect, int control);
// The release of a slider: the Chorus and Gargle boxes are held within their ranges.
void sliderReleased(EffectsState& fx, int effect, int control);

// OK: holds the texts limited on OK (Compressor, Distortion, Notch Filter, Waves, in that order)
// and asks for the chain to be applied at the next effects-timer tick.
void effectsOk(EffectsState& fx);
// Cancel: FXTimer off and every effect unticked; the chain on the play buffer stays as it is.
void effectsCancel(EffectsState& fx);
// Ticking one of a Sine/Triangle pair sets the other to the opposite state.
void setWaveShape(EffectsState& fx, int pair, bool sineTicked);
// The Notch Filter presets. Ticking one unticks the other and sets its texts; unticking changes
// nothing else.
void setBassBoost(EffectsState& fx, bool ticked);
void setNoiseReduction(EffectsState& fx, bool ticked);

// Applies the chain of ticked effects to `buffer`: a playing buffer stops, the old chain goes,
// the new one is attached with its records, and play resumes once if it was paused. A refused
// step shows " DirectX error!" and ends it there (effects already attached stay). With no
// buffer there is nothing to attach to: Play applies the chain when it makes one. False on the
// error. `second`, the buffer a long document continues in, gets the same chain, so the effects
// do not drop out where play passes into it.
bool applyEffects(AppState& state, platform::SoundBuffer* buffer, platform::Services& services,
                  platform::SoundBuffer* second = nullptr);

// The batch tool's effects: `NAME[:KEY=VALUE,...]` with the names and keys of
// fx::shortName and fx::paramFields. Keys not given keep the window's start values.
struct EffectSpec {
  int effect = 0;  // chain order
  fx::EffectParams params;
};
// Empty with `error` set when the name, a key or a value does not parse or a value lies outside
// its field's range (a usage error); the range is checked before the value is converted.
std::optional<EffectSpec> parseEffectSpec(std::string_view text, std::string& error);
// The names, keys and ranges, one effect a line, for the batch tool's help.
std::string effectSpecHelp();
// Ticks effect `spec.effect` in the window and writes its record into the boxes, as the user
// would type it (the reverb's boxes hold whole numbers, the ratio in thousandths).
void setEffectTexts(EffectsState& state, const EffectSpec& spec);
// Runs the document's audio through `chain` (any order; each effect at most once goes in the
// window's order) in place, at the document's rate. Empty on success, else the reason (a
// record outside its ranges). With no effects the samples stay exactly as they are.
std::string renderEffects(Document& doc, std::span<const EffectSpec> chain);

// One interval of FXTimer: applies the chain when OK asked for it.
void effectsTick(AppState& state, platform::SoundBuffer* buffer, platform::Services& services,
                 platform::SoundBuffer* second = nullptr);

}  // namespace kelvora::audio
