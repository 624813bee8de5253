#pragma once
// The "Effects" frame `Frame5`: eleven picture buttons, most of which open a floating panel, and
// the channel and bit-depth labels at its right end.

#include <QGroupBox>

#include "core/app_state.h"

class QLabel;

namespace kelvora::ui {

class PictureButton;

class EffectsBar : public QGroupBox {
  Q_OBJECT
 public:
  explicit EffectsBar(QWidget* parent);
  void showTexts(const WindowTexts& texts);
  void showUndoTooltip(const std::string& tip);

 signals:
  // A button that opens a panel was released.
  void panelRequested(const QString& name);
  // The Undo button was released.
  void undoRequested();

 private:
  QLabel* channels_ = nullptr;
  QLabel* bitRate_ = nullptr;
  PictureButton* undo_ = nullptr;
};

}  // namespace kelvora::ui
