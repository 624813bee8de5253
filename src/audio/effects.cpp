/*
 * Turns the effects window's text boxes into effect parameter records, attaches the chain of
 * ticked effects to play buffers, and gives the batch tool its effect specs and offline rendering.
 * All window state lives in EffectsState. OK only sets effectCommand to "go", and the next
 * effectsTick consumes it through applyEffects, which builds each record with effectRecord. On the
 * batch side, parseEffectSpec yields records that setEffectTexts mirrors into the boxes or
 * renderEffects runs over the document's samples. renderEffects reads those samples into float
 * blocks, passes them through an fx::EffectChain and writes them back in place.
 */
#include "audio/effects.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/numeric.h"
#include "fx/effects.h"

namespace kelvora::audio {

// Starts from the effect's defaults, so fields with no control keep their start values. Each
// control's text is converted in turn, and the first text that does not convert ends the whole
// record with nullopt.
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
  // Chorus (1) and Gargle (3) read their own Sine/Triangle pair; every other effect reads the
  // Flanger pair. The waveform is stored only into Chorus, Gargle and Flanger records.
  const int shape = effect == 1 ? kChorusShape : effect == 3 ? kGargleShape : kFlangerShape;
  const std::int32_t waveform = state.sine[shape] ? fx::kSine : fx::kTriangle;
  if (auto* c = std::get_if<fx::ChorusParams>(&p)) c->waveform = waveform;
  if (auto* g = std::get_if<fx::GargleParams>(&p)) g->waveform = waveform;
  if (auto* f = std::get_if<fx::FlangerParams>(&p)) f->waveform = waveform;
  return p;
}

// Inverted panels count from the bottom of the track. For example, y = 30 on an inverted panel
// with scale 2 and offset -50 gives floor(70 * 2 - 50) = "90".
std::string sliderText(int effect, int control, double y) {
  const auto& panel = effectPanels()[effect];
  const auto& c = panel.controls[control];
  const double position = panel.inverted ? 100 - y : y;
  return formatNumber(std::floor(position * c.scale + c.offset));
}

// Text that does not convert is left as it is. For example, "12.6" with range 0..10 rounds to 13,
// is clamped to 10 and becomes "10".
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

// Only controls marked OnOk are held, in this fixed effect order. The chain itself is applied
// later, when effectsTick sees "go".
void effectsOk(EffectsState& state) {
  for (const int effect : {5, 2, 0, 4}) {
    const auto& controls = effectPanels()[effect].controls;
    for (std::size_t i = 0; i < controls.size(); ++i)
      if (controls[i].limit == TextLimit::OnOk) limitText(state, effect, static_cast<int>(i));
  }
  state.effectCommand = "go";
}

// Only the flags change; no buffer is touched here.
void effectsCancel(EffectsState& state) {
  state.fxTimerOn = false;
  state.enabled.fill(false);
}

// One flag serves each pair, and the other box of the pair shows its opposite, so nothing else
// needs setting.
void setWaveShape(EffectsState& state, int pair, bool sineTicked) {
  state.sine[pair] = sineTicked;
}

// The third Notch Filter text is left as it was; Noise Reduction sets all three.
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

// Stops an active buffer first and remembers doing so. It then clears the old chain with an empty
// list before attaching the new ids. Records are set by position i, which matches the order of ids
// because both come from the same loop.
bool applyEffects(AppState& state, platform::SoundBuffer* buffer, platform::Services& services,
                  platform::SoundBuffer* second) {
  if (!buffer) return true;
  Playback& pb = state.playback;
  const EffectsState& fxState = state.effects;
  const auto failed = [&] {
    services.prompts.message(kDirectXError);
    return false;
  };
  bool stopped = false;
  // A nonzero status is treated as a buffer that must be stopped before its effects can change.
  if (buffer->status() != 0) {
    if (!buffer->stop()) return failed();
    pb.paused = true;
    pb.timerOn = false;
    stopped = true;
  }
  std::vector<std::string> ids;
  std::vector<int> ticked;
  // Chain order is the effect index order, whatever order the effects were ticked in.
  for (int e = 0; e < kEffectCount; ++e)
    if (fxState.enabled[e]) {
      ids.emplace_back(fx::kEffectIds[e]);
      ticked.push_back(e);
    }
  for (platform::SoundBuffer* b : {buffer, second}) {
    if (!b) continue;
    if (!b->setEffects({})) return failed();
    if (!ids.empty() && !b->setEffects(ids)) return failed();
    for (std::size_t i = 0; i < ticked.size(); ++i) {
      const auto record = effectRecord(fxState, ticked[i]);
      if (!record || !b->setEffectParams(i, *record)) return failed();
    }
  }
  // A pause of the media layer's kinds leaves this buffer out of it: it holds no part of them.
  if (pb.paused && (stopped || isSampleKind(state.doc.fileKind))) {
    if (!buffer->play(platform::PlayMode::Once)) return failed();
    pb.timerOn = true;
    pb.paused = false;
  }
  return true;
}

// Parses NAME, NAME:KEY=V or NAME:K1=V,K2=W. If a name matched more than one effect, the last
// match would win. "NAME:" alone, or a trailing comma, yields an empty key, which is refused
// unless some field's key is empty. A repeated key overwrites the earlier value.
std::optional<EffectSpec> parseEffectSpec(std::string_view text, std::string& error) {
  const auto colon = text.find(':');
  const std::string_view name = text.substr(0, colon);
  EffectSpec spec;
  spec.effect = -1;
  for (int e = 0; e < kEffectCount; ++e)
    if (fx::shortName(e) == name) spec.effect = e;
  if (spec.effect < 0) {
    error = "Unknown effect \"" + std::string(name) + "\".";
    return std::nullopt;
  }
  spec.params = fx::defaultParams(spec.effect);
  if (colon == std::string_view::npos) return spec;
  std::string_view rest = text.substr(colon + 1);
  const auto fields = fx::paramFields(spec.effect);
  while (true) {
    const auto comma = rest.find(',');
    const std::string_view pair = rest.substr(0, comma);
    const auto eq = pair.find('=');
    const std::string_view key = pair.substr(0, eq);
    int field = -1;
    for (std::size_t f = 0; f < fields.size(); ++f)
      if (fields[f].key == key) field = static_cast<int>(f);
    if (field < 0) {
      error = "Unknown key \"" + std::string(key) + "\" for " + std::string(name) + ".";
      return std::nullopt;
    }
    // A key written without "=" is refused rather than left at its default.
    if (eq == std::string_view::npos) {
      error = "The " + std::string(name) + " " + std::string(key) + " needs a number.";
      return std::nullopt;
    }
    // The range is checked on the text: a whole field converts the number to an integer.
    std::string why;
    const auto value = numberWithin(pair.substr(eq + 1), fields[field].min, fields[field].max, why);
    if (!value) {
      error = "The " + std::string(name) + " " + std::string(key) + ": " + why + ".";
      return std::nullopt;
    }
    fx::setFieldValue(spec.params, field, *value);
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return spec;
}

// One line for each effect, such as "  NAME: key min..max (start), key2 ...". Start values go
// through float so they print as the record holds them.
std::string effectSpecHelp() {
  std::string help;
  for (int e = 0; e < kEffectCount; ++e) {
    help += "  " + std::string(fx::shortName(e)) + ":";
    const auto fields = fx::paramFields(e);
    const auto start = fx::defaultParams(e);
    for (std::size_t f = 0; f < fields.size(); ++f) {
      help += (f == 0 ? " " : ", ") + std::string(fields[f].key) + " " +
              formatNumber(fields[f].min) + ".." + formatNumber(fields[f].max) + " (" +
              formatNumber(static_cast<float>(fx::fieldValue(start, static_cast<int>(f)))) + ")";
    }
    help += "\n";
  }
  return help;
}

// Reverses effectRecord's conversions: the reverb ratio 0.5 is written as "500", because
// effectRecord reads that box in thousandths.
void setEffectTexts(EffectsState& state, const EffectSpec& spec) {
  state.enabled[spec.effect] = true;
  const auto& controls = effectPanels()[spec.effect].controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    double value = fx::fieldValue(spec.params, controls[i].field);
    if (spec.effect == 4 && controls[i].field == 3) value = roundHalfEven(value * 1000);
    state.texts[spec.effect][i] = formatNumber(static_cast<float>(value));
  }
  const int shape = spec.effect == 1   ? kChorusShape
                    : spec.effect == 3 ? kGargleShape
                                       : kFlangerShape;
  // Only effects whose fields include a "waveform" key touch a Sine/Triangle pair; the others
  // leave every pair as it was.
  for (std::size_t f = 0; f < fx::paramFields(spec.effect).size(); ++f)
    if (fx::paramFields(spec.effect)[f].key == "waveform")
      state.sine[shape] = fx::fieldValue(spec.params, static_cast<int>(f)) == fx::kSine;
}

namespace {

// Samples `first` to `first + n - 1` of the store's audio as -1..1, 16-bit (little-endian words)
// or 8-bit (unsigned bytes about 128).
KELVORA_AVX2_CLONE void readSamples(const std::uint8_t* __restrict bytes, int bits,
                                    std::int64_t first, std::int64_t n, float* __restrict out) {
  // 16-bit words are assembled low byte first and made signed through int16, so bytes 00 80 give
  // -32768, which reads as -1.0. In 8-bit, byte 0 reads as -1.0 and byte 255 as 127/128.
  if (bits == 16) {
    const std::uint8_t* p = bytes + 2 * first;
    for (std::int64_t k = 0; k < n; ++k)
      out[k] = static_cast<std::int16_t>(p[2 * k] | (p[2 * k + 1] << 8)) * (1.0f / 32768);
  } else {
    const std::uint8_t* p = bytes + first;
    for (std::int64_t k = 0; k < n; ++k) out[k] = (p[k] - 128) * (1.0f / 128);
  }
}

// The samples back, scaled, rounded half to even and held to the format's range. Scaling by a
// power of two is exact in float, and holding the range before rounding gives what rounding
// first gives, so this is the double rounding of the value, done in float and vectorised.
KELVORA_AVX2_CLONE void writeSamples(const float* __restrict v, std::int64_t n, int bits,
                                     std::int64_t first, std::uint8_t* __restrict bytes) {
  if (bits == 16) {
    std::uint8_t* p = bytes + 2 * first;
    for (std::int64_t k = 0; k < n; ++k) {
      // Clamping before rounding holds full scale in range: 1.0 * 32768 is held to 32767 and -1.0
      // stays -32768. The two's-complement word is then split low byte first.
      const float x = std::min(std::max(v[k] * 32768.0f, -32768.0f), 32767.0f);
      const auto word = static_cast<std::int32_t>(roundHalfEvenInline(x));
      p[2 * k] = static_cast<std::uint8_t>(word & 0xff);
      p[2 * k + 1] = static_cast<std::uint8_t>((word >> 8) & 0xff);
    }
  } else {
    std::uint8_t* p = bytes + first;
    for (std::int64_t k = 0; k < n; ++k) {
      const float x = std::min(std::max(v[k] * 128.0f, -128.0f), 127.0f);
      // Adding 128 restores the unsigned form, so -1.0 becomes 0 and 0.0 becomes 128.
      p[k] = static_cast<std::uint8_t>(static_cast<std::int32_t>(roundHalfEvenInline(x)) + 128);
    }
  }
}

}  // namespace

// Specs are placed by effect index, so the order of `chain` does not matter, and a second spec for
// the same effect replaces the first. The first record that fails validation returns its message
// before any sample is touched.
std::string renderEffects(Document& doc, std::span<const EffectSpec> chain) {
  std::vector<const EffectSpec*> ordered(kEffectCount, nullptr);
  for (const auto& spec : chain) ordered[spec.effect] = &spec;
  std::vector<std::string> ids;
  std::vector<fx::EffectParams> records;
  for (const auto* spec : ordered) {
    if (!spec) continue;
    if (const std::string error = fx::validate(spec->params); !error.empty()) return error;
    ids.emplace_back(fx::kEffectIds[spec->effect]);
    records.push_back(spec->params);
  }
  if (ids.empty()) return {};
  std::string error;
  auto effects = fx::EffectChain::make(ids, doc.sampleRate, error);
  if (!effects) return error;
  for (std::size_t i = 0; i < records.size(); ++i) effects->setParams(i, records[i]);

  const int channels = doc.channels;
  // For example, 176400 bytes of 16-bit stereo give 176400 / (2 * 2) = 44100 frames.
  const std::int64_t frames = doc.audioBytes / (doc.bitsPerSample / 8 * channels);
  constexpr std::int64_t kBlock = 4096;
  // The block holds two floats a frame, the stereo layout that process takes for n frames.
  std::vector<float> block(2 * kBlock);
  auto* bytes = reinterpret_cast<std::uint8_t*>(doc.samples.data());
  for (std::int64_t first = 0; first < frames; first += kBlock) {
    const std::int64_t n = std::min(kBlock, frames - first);
    readSamples(bytes, doc.bitsPerSample, first * channels, n * channels, block.data());
    if (channels == 1)  // each sample to both sides, from the end so none is overwritten first
      for (std::int64_t f = n - 1; f >= 0; --f) block[2 * f] = block[2 * f + 1] = block[f];
    effects->process(block.data(), n);
    if (channels == 1)
      for (std::int64_t f = 0; f < n; ++f) block[f] = (block[2 * f] + block[2 * f + 1]) / 2;
    writeSamples(block.data(), n * channels, doc.bitsPerSample, first * channels, bytes);
  }
  return {};
}

// The command is cleared whether or not the chain applied, so one OK applies it once. A refusal
// has already been shown by applyEffects, so its result is not used here.
void effectsTick(AppState& state, platform::SoundBuffer* buffer, platform::Services& services,
                 platform::SoundBuffer* second) {
  if (state.effects.effectCommand == "go") (void)applyEffects(state, buffer, services, second);
  state.effects.effectCommand.clear();
}

}  // namespace kelvora::audio
