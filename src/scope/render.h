#pragma once
// Drawing the scope: both channel views from the sample store, the time labels, the start and
// span boxes, the view slider and the amplitude labels.

#include "core/app_state.h"
#include "scope/frame.h"

namespace kelvora::scope {

// Recomputes `scope.frame` from the document and the view. Also normalises `viewStart` to even,
// sets `viewStartMs` and switches the layout between envelope bars (spanMs above 300) and a
// connected trace. A redraw asked for while one runs is dropped.
void redraw(AppState& state, ScopeState& scope);

// The twelve amplitude labels from `vScale` (" 30K", " 20K", " 10K", "- 10K", ...).
void showScaleLabels(const ViewState& view, ScopeFrame& frame);

// The words the view slider's bar stands for, from its left end to its right: the audio's
// extent, whatever the unit of `lastWord`.
inline std::int64_t sliderRangeWords(const Document& doc) {
  return doc.audioWords();
}

// The time of a position in milliseconds as a time label shows it: " m:ss.mmm".
std::string timeLabelText(std::int64_t ms);

}  // namespace kelvora::scope
