/*
 * Holds the accepted range of each effect's parameters and reads, writes and checks a record's
 * fields by number. Each field table pairs with a members() tuple, and the field number indexes
 * both. withField visits the record's variant alternative and hands the matching member pointer to
 * a callback; fieldValue, setFieldValue and validate are built on it. validate walks the fields in
 * order and stops at the first that lies out of range.
 */
#include "fx/effect_params.h"

#include <cmath>
#include <cstdio>
#include <tuple>

namespace kelvora::fx {

namespace {

// Each table must list its fields in the same order as the matching members() tuple, because a
// field's position here is the number withField resolves. Fields marked whole are the int32
// members.
constexpr ParamField kEqFields[] = {
    {"center", 80, 16000, false}, {"bandwidth", 1, 36, false}, {"gain", -15, 15, false}};
constexpr ParamField kChorusFields[] = {{"wetdry", 0, 100, false},      {"depth", 0, 100, false},
                                        {"feedback", -100, 100, false}, {"frequency", 0, 10, false},
                                        {"waveform", 0, 1, true},       {"delay", 0, 20, false},
                                        {"phase", 0, 4, true}};
constexpr ParamField kDistortionFields[] = {{"gain", -60, 0, false},
                                            {"edge", 0, 100, false},
                                            {"center", 100, 8000, false},
                                            {"bandwidth", 100, 8000, false},
                                            {"cutoff", 100, 8000, false}};
constexpr ParamField kGargleFields[] = {{"rate", 1, 1000, true}, {"waveform", 0, 1, true}};
constexpr ParamField kReverbFields[] = {{"ingain", -96, 0, false},
                                        {"mix", -96, 0, false},
                                        {"time", 0.001, 3000, false},
                                        {"hfratio", 0.001, 0.999, false}};
constexpr ParamField kCompressorFields[] = {
    {"gain", -60, 60, false},     {"attack", 0.01, 500, false}, {"release", 50, 3000, false},
    {"threshold", -60, 0, false}, {"ratio", 1, 100, false},     {"predelay", 0, 4, false}};
constexpr ParamField kFlangerFields[] = {
    {"wetdry", 0, 100, false},   {"depth", 0, 100, false}, {"feedback", -100, 100, false},
    {"frequency", 0, 10, false}, {"waveform", 0, 1, true}, {"delay", 0, 4, false},
    {"phase", 0, 4, true}};

// Indexed like kEffectIds, that is, by the EffectParams alternative index.
constexpr std::string_view kShortNames[] = {"eq",     "chorus",     "distortion", "gargle",
                                            "reverb", "compressor", "flanger"};

// The record's fields as pointers, in record order.
auto members(EqParams& p) {
  return std::tuple{&p.center, &p.bandwidth, &p.gain};
}
auto members(ChorusParams& p) {
  return std::tuple{&p.wetDry,   &p.depth, &p.feedback, &p.frequency,
                    &p.waveform, &p.delay, &p.phase};
}
auto members(DistortionParams& p) {
  return std::tuple{&p.gain, &p.edge, &p.postEqCenter, &p.postEqBandwidth, &p.preLowpassCutoff};
}
auto members(GargleParams& p) {
  return std::tuple{&p.rate, &p.waveform};
}
auto members(ReverbParams& p) {
  return std::tuple{&p.inGain, &p.reverbMix, &p.reverbTime, &p.hfRatio};
}
auto members(CompressorParams& p) {
  return std::tuple{&p.gain, &p.attack, &p.release, &p.threshold, &p.ratio, &p.predelay};
}
auto members(FlangerParams& p) {
  return std::tuple{&p.wetDry,   &p.depth, &p.feedback, &p.frequency,
                    &p.waveform, &p.delay, &p.phase};
}

// Calls f(pointer) for field `field` of the record.
template <typename F>
void withField(EffectParams& p, int field, F&& f) {
  std::visit(
      [&](auto& record) {
        std::apply(
            [&](auto*... ptr) {
              // The comma fold runs through the pointers left to right, so f is called once when
              // `field` is within the tuple and never otherwise. In that case fieldValue returns 0
              // and setFieldValue changes nothing.
              int i = 0;
              ((i++ == field ? f(ptr) : void()), ...);
            },
            members(record));
      },
      p);
}

}  // namespace

// A linear search over the seven identifiers that compares whole strings.
int effectIndex(std::string_view id) {
  for (std::size_t i = 0; i < kEffectIds.size(); ++i)
    if (kEffectIds[i] == id) return static_cast<int>(i);
  return -1;
}

EffectParams defaultParams(int index) {
  // Any index not listed here, including -1, yields the flanger record.
  switch (index) {
    case 0:
      return EqParams{};
    case 1:
      return ChorusParams{};
    case 2:
      return DistortionParams{};
    case 3:
      return GargleParams{};
    case 4:
      return ReverbParams{};
    case 5:
      return CompressorParams{};
    default:
      return FlangerParams{};
  }
}

std::span<const ParamField> paramFields(int index) {
  // As in defaultParams, any index beyond 5 falls to the flanger's table.
  switch (index) {
    case 0:
      return kEqFields;
    case 1:
      return kChorusFields;
    case 2:
      return kDistortionFields;
    case 3:
      return kGargleFields;
    case 4:
      return kReverbFields;
    case 5:
      return kCompressorFields;
    default:
      return kFlangerFields;
  }
}

std::string_view shortName(int index) {
  return kShortNames[index];
}

double fieldValue(const EffectParams& p, int field) {
  double value = 0;
  // withField needs a mutable record, so reading goes through a copy.
  EffectParams copy = p;
  withField(copy, field, [&](auto* ptr) { value = static_cast<double>(*ptr); });
  return value;
}

void setFieldValue(EffectParams& p, int field, double value) {
  withField(p, field, [&](auto* ptr) {
    using T = std::remove_reference_t<decltype(*ptr)>;
    // Whole fields are rounded with nearbyint, which follows the current rounding mode. Under the
    // default mode, 2.5 becomes 2 and 3.5 becomes 4.
    if constexpr (std::is_same_v<T, float>)
      *ptr = static_cast<float>(value);
    else
      *ptr = static_cast<T>(std::nearbyint(value));
  });
}

std::string validate(const EffectParams& p) {
  const auto fields = paramFields(static_cast<int>(p.index()));
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Every field goes through fieldValue, so an int32 field compares as its exact whole value.
    const double v = fieldValue(p, static_cast<int>(i));
    // Compared as the record holds it: a float limit such as 0.001 is itself a float here.
    const bool isFloat = !fields[i].whole;
    // A float field's stored value is the float nearest the value it was given. Rounding the limit
    // the same way stops a field set exactly at a limit, such as hfratio's 0.999, from being
    // refused for lying a float's rounding beyond the double.
    const double lo = isFloat ? static_cast<float>(fields[i].min) : fields[i].min;
    const double hi = isFloat ? static_cast<float>(fields[i].max) : fields[i].max;
    // Written as a negated conjunction so that NaN, which fails both comparisons, is refused.
    if (!(v >= lo && v <= hi)) {
      char text[160];
      // The message prints the table's double limits rather than the float-rounded ones used in
      // the test.
      std::snprintf(text, sizeof text, "The %s %s value %g is outside %g to %g.",
                    shortName(static_cast<int>(p.index())).data(), fields[i].key.data(), v,
                    fields[i].min, fields[i].max);
      return text;
    }
  }
  // An empty string means every field is in range.
  return {};
}

}  // namespace kelvora::fx
