#pragma once
// The controls around the oscilloscope frame: time per division, vertical scale, scrolling, the
// start and span boxes, auto-scale and dragging the view slider. Each command changes the view
// state and redraws (Set start beyond the document excepted).

#include "core/app_state.h"
#include "platform/services.h"
#include "scope/frame.h"

namespace kelvora::scope {

// Zoom in ("Decrease Time/Div"): halves the span, not below 10 ms. Below one second "Auto Track"
// is unticked and the result is true: the play-position cursors of both views go to x = 0.
[[nodiscard]] bool zoomIn(AppState& state, ScopeState& scope);
// Zoom out ("Increase Time/Div"): doubles the span, never past the document's length.
void zoomOut(AppState& state, ScopeState& scope);

// "Increase Vertical Scale" / "Decrease Vertical Scale": 1, 2, 4, 8, 16, 30 up and
// 30, 15, 8, 4, 2, 1 down; both also refresh the amplitude labels.
void scaleUp(AppState& state, ScopeState& scope);
void scaleDown(AppState& state, ScopeState& scope);

// The scroll buttons: 1000 words back (not below 0) or forward (no end; past the document the
// segments are flat).
void scrollBack(AppState& state, ScopeState& scope);
void scrollForward(AppState& state, ScopeState& scope);

// The set buttons beside "Scope Start Time" and "Scope Span", with the texts the boxes hold.
// A start beyond the document shows "Invalid settings" and keeps the view.
void setStart(AppState& state, ScopeState& scope, platform::Services& services,
              const TimeBoxes& typed);
void setSpan(AppState& state, ScopeState& scope, const TimeBoxes& typed);

// "Auto set the scope display": the whole document at full scale.
void autoScale(AppState& state, ScopeState& scope);

// Dragging the view slider ("Click and drag"), with pointer x already in twips.
void pressSlider(ScopeState& scope, double xTwips);
// True when the slider moved; `viewStart` then follows it and the scope is redrawn.
bool dragSlider(AppState& state, ScopeState& scope, platform::Services& services, double xTwips);
void releaseSlider(ScopeState& scope);

}  // namespace kelvora::scope
