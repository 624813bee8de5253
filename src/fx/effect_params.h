#pragma once
// The seven sound effects' identifiers, parameter records and the ranges each effect accepts.
// A record outside its ranges (or holding NaN) is refused, whichever caller built it.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace kelvora::fx {

// Identifier of each effect, in the order the effects window chains them.
inline constexpr std::string_view kEqId = "GUID_DSFX_STANDARD_PARAMEQ";
inline constexpr std::string_view kChorusId = "GUID_DSFX_STANDARD_CHORUS";
inline constexpr std::string_view kDistortionId = "GUID_DSFX_STANDARD_DISTORTION";
inline constexpr std::string_view kGargleId = "GUID_DSFX_STANDARD_GARGLE";
inline constexpr std::string_view kReverbId = "GUID_DSFX_WAVES_REVERB";
inline constexpr std::string_view kCompressorId = "GUID_DSFX_STANDARD_COMPRESSOR";
inline constexpr std::string_view kFlangerId = "GUID_DSFX_STANDARD_FLANGER";

// Wave shapes of the chorus, gargle and flanger.
inline constexpr std::int32_t kTriangle = 0;
inline constexpr std::int32_t kSine = 1;

// Defaults are the effects window's start values.
struct EqParams {
  float center = 2960;  // Hz
  float bandwidth = 6;  // semitones
  float gain = 10;      // dB
};

struct ChorusParams {
  float wetDry = 23;  // %
  float depth = 24;   // % of the sweep
  float feedback = -54;
  float frequency = 2;  // Hz
  std::int32_t waveform = kSine;
  float delay = 4;         // ms
  std::int32_t phase = 0;  // 0..4: -180, -90, 0, 90, 180 degrees between the channels
};

struct DistortionParams {
  float gain = -41;  // dB
  float edge = 23;   // %
  float postEqCenter = 1940;
  float postEqBandwidth = 200;
  float preLowpassCutoff = 2100;
};

struct GargleParams {
  std::int32_t rate = 190;  // Hz
  std::int32_t waveform = kSine;
};

struct ReverbParams {
  float inGain = -24;       // dB
  float reverbMix = -24;    // dB
  float reverbTime = 2300;  // ms
  float hfRatio = 0.769f;
};

struct CompressorParams {
  float gain = 32;        // dB
  float attack = 312;     // ms
  float release = 2280;   // ms
  float threshold = -15;  // dB
  float ratio = 78;
  float predelay = 3;  // ms
};

struct FlangerParams {
  float wetDry = 76;
  float depth = 77;
  float feedback = 50;
  float frequency = 7;
  std::int32_t waveform = kSine;
  float delay = 3;
  std::int32_t phase = 3;
};

using EffectParams = std::variant<EqParams, ChorusParams, DistortionParams, GargleParams,
                                  ReverbParams, CompressorParams, FlangerParams>;

// The identifiers in chain order; the index is the EffectParams alternative.
inline constexpr std::array<std::string_view, 7> kEffectIds = {
    kEqId, kChorusId, kDistortionId, kGargleId, kReverbId, kCompressorId, kFlangerId};

// Index of an identifier in kEffectIds, or -1.
int effectIndex(std::string_view id);
// The start record of the effect at `index` of kEffectIds.
EffectParams defaultParams(int index);

// One field of a record, for validation, help texts and the batch tool's KEY=VALUE form.
struct ParamField {
  std::string_view key;  // the batch tool's key
  double min;
  double max;
  bool whole;  // held as a whole number
};
// The fields of effect `index`, in record order.
std::span<const ParamField> paramFields(int index);
// The batch tool's short name of effect `index` ("eq", "chorus", ...).
std::string_view shortName(int index);

// Field `field` of a record as a number, and back (whole fields are rounded half to even).
double fieldValue(const EffectParams& p, int field);
void setFieldValue(EffectParams& p, int field, double value);

// Empty when every field lies within its range; else a description of the first that does not.
std::string validate(const EffectParams& p);

}  // namespace kelvora::fx
