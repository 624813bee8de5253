#pragma once
// The effects window's controls as the commands see them: which effects are ticked, the text of
// every parameter box, the wave shape boxes, the presets, the effect command and FXTimer. The
// window only shows these; the table below says what each box is.

#include <array>
#include <span>
#include <string>
#include <vector>

namespace kelvora {

inline constexpr int kEffectCount = 7;  // in chain order: the order of the window's labels

// When a box's text is held within its range: on OK, on the release of its slider, or never.
enum class TextLimit { None, OnOk, OnRelease };

// One parameter box with its slider.
struct EffectControl {
  const char* label;
  const char* start;  // text at start
  int field;          // field of the effect's parameter record that receives it
  TextLimit limit;
  double low, high;      // the range the limit holds the text to
  double scale, offset;  // the slider writes floor(y × scale + offset), y the knob's position
};

// One effect's label, Enable box and parameter panel.
struct EffectPanel {
  const char* label;       // the effect's label, also its panel's caption
  const char* enableName;  // objectName of its Enable box
  bool inverted;           // its sliders grow upwards: y is taken as 100 − y
  const char* sineName;    // its wave shape boxes, or null
  const char* triangleName;
  std::span<const EffectControl> controls;  // by the boxes' index, left to right
};

const std::array<EffectPanel, kEffectCount>& effectPanels();

// Index of each wave-shape pair in EffectsState::sine.
inline constexpr int kChorusShape = 0;
inline constexpr int kGargleShape = 1;
inline constexpr int kFlangerShape = 2;

struct EffectsState {
  std::array<bool, kEffectCount> enabled{};  // CheckEQ … CheckF, unticked at start
  std::array<std::vector<std::string>, kEffectCount> texts = startTexts();
  std::array<bool, 3> sine{true, true, true};  // "Sine" ticked, else "Triangle"
  bool bassBoost = false;
  bool noiseReduction = false;
  int panel = 0;              // the panel shown: "Notch Filter" at start
  std::string effectCommand;  // "" or "go"
  bool fxTimerOn = false;     // FXTimer, 200 ms, runs while the window is open

  static std::array<std::vector<std::string>, kEffectCount> startTexts();
};

inline constexpr int kFxTimerMs = 200;

}  // namespace kelvora
