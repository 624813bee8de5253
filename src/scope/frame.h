#pragma once
// What the scope computes for the widget that paints it, and what it keeps between events.
//
// Coordinates are twips in a channel view's own frame: each view is 10815 wide and 2295 high,
// y grows downwards and the centre line is at y 1200. The left view sits above the right one.
// The widget owns no scope logic: it paints `ScopeFrame` as it stands after a call and converts
// pointer pixels to twips before it calls in.

#include <array>
#include <cstdint>
#include <string>

namespace kelvora::scope {

inline constexpr int kLines = 256;       // segment lines per view
inline constexpr int kDrawnLines = 250;  // lines 0..249 carry samples
// A view's drawn width; play measures the view by 10800 (audio::kViewTwips), one pixel less.
inline constexpr double kViewWidth = 10815;
inline constexpr double kViewHeight = 2295;
inline constexpr int kCentreY = 1200;
inline constexpr double kCentreLineLeft = 120;     // the dashed centre line runs from here ...
inline constexpr double kCentreLineRight = 11040;  // ... to here

// Time labels under the views, and the eleven tick marks (each from y 2760 to 2880).
inline constexpr std::array<double, 6> kTimeLabelX = {0, 1800, 3960, 6120, 8280, 10320};
inline constexpr std::array<double, 11> kTickX = {200,  1230, 2340, 3410, 4480, 5550,
                                                  6620, 7690, 8760, 9830, 10900};
inline constexpr double kTickTop = 2760;
inline constexpr double kTickBottom = 2880;

// The view slider's indicator bar along the bottom of the oscilloscope frame.
inline constexpr double kSliderBarLeft = 1080;
inline constexpr double kSliderBarWidth = 8775;

// One line of a view. In the envelope layout x1 == x2 (a vertical bar).
struct Segment {
  double x1 = 0;
  int y1 = kCentreY;
  double x2 = 0;
  int y2 = kCentreY;
};
using Lines = std::array<Segment, kLines>;

// The three text boxes of "Scope Start Time" (minutes, "Seconds", "Milliseconds") or of
// "Scope Span".
struct TimeBoxes {
  std::string minutes;
  std::string seconds;
  std::string ms;
};

// Lines 0..249 as a connected trace at the centre line, and 250..255 as copies of line 0: the
// state the window starts in.
Lines builtLines();

struct ScopeFrame {
  Lines left = builtLines();
  Lines right = builtLines();
  bool rightVisible = true;  // the right view, amplitude labels 6..11 and "0 Right": stereo only
  bool envelope = false;     // lines laid out as vertical bars (spanMs above 300)
  std::array<std::string, 6> timeLabels;
  TimeBoxes startBoxes;  // "Scope Start Time"
  TimeBoxes spanBoxes;   // "Scope Span"
  double sliderLeft = kSliderBarLeft;
  double sliderWidth = kSliderBarWidth;
  // Right of each view, top to bottom: 0..5 the left view, 6..11 the right view.
  std::array<std::string, 12> ampLabels = {"30K", "20K", "10K", "-10K", "-20K", "-30K",
                                           "30K", "20K", "10K", "-10K", "-20K", "-30K"};
};

// Owned beside AppState by whoever owns the window; every scope call takes both.
struct ScopeState {
  ScopeFrame frame;
  bool redrawBusy = false;
  bool sliderDragging = false;
  std::int64_t sliderGrab = 0;  // pointer x minus slider left at the press, twips
  std::int64_t anchor = 0;      // x where the marking began, rounded
  std::int64_t lastRaised = 0;  // segment near the box's right edge at the previous drag step
};

}  // namespace kelvora::scope
