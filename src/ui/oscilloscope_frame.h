#pragma once
// The "Oscilloscope" frame `Frame1`: the two channel views, their amplitude and time labels, the
// view slider, the navigation controls, the buffer times, the copy buffer's length, the wait panel
// and the help button. Its controls run the scope commands; a right press on a view asks the
// window for the Edit palette.

#include <QGroupBox>

#include <string>

#include "scope/frame.h"
#include "scope/selection.h"
#include "ui/commands.h"

namespace kelvora::ui {

class ScopeView;

class OscilloscopeFrame : public QGroupBox {
  Q_OBJECT
 public:
  OscilloscopeFrame(Commands commands, QWidget* parent);

  // Shows the scope as computed and the selection. The start and span boxes keep what the user
  // types until `boxes` is true or the view they show changes.
  void showScope(const scope::ScopeFrame& frame, const Selection& sel, bool boxes);
  void setCursorX(double twips);
  // The copy buffer's length, as the last copy or cut showed it.
  void setCopySize(const std::string& text);
  void setWaitPanelVisible(bool visible);

 signals:
  // A right press at `twips` in `view`.
  void handOffRequested(scope::View view, QPointF twips);
  // The view moved or zoomed: what was drawn at a pixel is no longer there.
  void viewChanged();
  // The help button was clicked.
  void helpRequested();
  // "Spectrum Analyser" was chosen on the frame's context menu.
  void spectrumRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void connectControls();
  double frameTwipsX(QWidget* child, QPointF local) const;

  Commands commands_;
  ScopeView* leftView_ = nullptr;
  ScopeView* rightView_ = nullptr;
  QWidget* viewSlider_ = nullptr;
  QWidget* waitPanel_ = nullptr;
  scope::TimeBoxes shownStart_, shownSpan_;
};

}  // namespace kelvora::ui
