#pragma once
// Amplitude adjust: the whole document scaled in place by a level per channel (50 is unchanged,
// 100 doubles, 0 silences), or equalized so each channel's largest excursion reaches full scale.
// The panel's two rules (a moved slider drags the other while locked; locking copies left to
// right) are plain functions over the panel's fields so the window holds none of them.

#include <string>

#include "core/app_state.h"
#include "platform/services.h"

namespace kelvora::dsp {

inline constexpr const char* kUndoAmplification = "Undo Amplification";

// The panel `AmpWin`: the sliders' `myvalue` texts (left, right), Equalize and Lock L/R.
struct AmpPanel {
  std::string levels[2] = {"50", "50"};
  bool equalize = false;
  bool levelsLocked = false;
};

// Slider `index` (0 left, 1 right) now shows `text`; while locked the other follows.
void levelChange(AmpPanel& panel, int index, const std::string& text);
// Lock L/R ticked or unticked; ticking copies the left level to the right slider.
void lockToggle(AmpPanel& panel, bool ticked);

// A slider text as Apply reads it: its leading number rounded to a whole level (0 when none).
int levelOfText(const std::string& text);

struct AmpSettings {
  int left = 50;
  int right = 50;
  bool equalize = false;
};
AmpSettings settingsOf(const AmpPanel& panel);

// Apply: stops playback, shows the wait panel, takes the snapshot "Undo Amplification", rewrites
// every sample of the audio and sets `modified`. The caller redraws.
void applyAmplitude(AppState& state, platform::Services& services, const AmpSettings& settings);

}  // namespace kelvora::dsp
