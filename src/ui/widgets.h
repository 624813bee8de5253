#pragma once
// The editor's own controls: picture buttons, level and pan sliders, the vertical knob slider and
// the floating panels that open over the main window.
//
// Control arrays: a control that is element k of an array named Name carries the objectName
// "Name_k" and the dynamic property "index" = k (HSlider11_2 is the play volume).

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QString>
#include <QSvgRenderer>

#include "ui/layout.h"

namespace kelvora::ui {

// The objectName of element `index` of a control array.
QString arrayName(const char* name, int index);

class PictureButton;
// Builders' shorthands: a control made, named and placed in twips in one call (`name` may be null).
QLabel* addLabel(QWidget* parent, const char* name, const QString& text, const TwipsRect& r);
PictureButton* addPictureButton(QWidget* parent, const char* name, const char* icon,
                                const char* tip, const TwipsRect& r);
QGroupBox* addFrame(QWidget* parent, const char* name, const char* caption, const TwipsRect& r);
QCheckBox* addCheckBox(QWidget* parent, const char* name, const QString& text, const TwipsRect& r);
QPushButton* addButton(QWidget* parent, const char* name, const QString& text, const TwipsRect& r);

// A pair of pictures: the normal image, and the pressed image shown while the button is held.
// The command runs on release (connect to QAbstractButton::released).
class PictureButton : public QAbstractButton {
  Q_OBJECT
 public:
  // `icon` names an SVG under :/icons (without extension).
  PictureButton(const QString& name, const QString& icon, const QString& tip,
                QWidget* parent = nullptr);
  // True while the pressed image shows.
  bool pressedImageVisible() const { return isDown(); }
  // Lit: the button shows that what it started is going on (Play while sound plays, Record while
  // it records), pressed in and its border lit.
  void setActive(bool on);
  bool active() const { return active_; }
  QSize sizeHint() const override { return {72, 32}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QSvgRenderer icon_;
  bool active_ = false;
};

// A horizontal (or vertical) slider whose position is the text property `myvalue`.
// Every change, by the user or by setting `myvalue`, raises changed(index) once.
class LevelSlider : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString myvalue READ myvalue WRITE setMyvalue)
 public:
  LevelSlider(const QString& name, int index, int minimum, int maximum, int start,
              Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);
  QString myvalue() const { return QString::number(slider_->value()); }
  void setMyvalue(const QString& text);
  int index() const { return index_; }
  QSlider* slider() const { return slider_; }

 signals:
  void changed(int index);

 private:
  QSlider* slider_;
  int index_;
};

// Level slider 0..100.
class LevelSliderControl : public LevelSlider {
  Q_OBJECT
 public:
  LevelSliderControl(const QString& name, int index, int start, QWidget* parent = nullptr)
      : LevelSlider(name, index, 0, 100, start, Qt::Horizontal, parent) {}
};

// Pan slider -100..100, centred at start.
class PanSliderControl : public LevelSlider {
  Q_OBJECT
 public:
  PanSliderControl(const QString& name, int index, QWidget* parent = nullptr)
      : LevelSlider(name, index, -100, 100, 0, Qt::Horizontal, parent) {}
};

// The vertical knob slider of the processing panels, 0..100.
class KnobSlider : public LevelSlider {
  Q_OBJECT
 public:
  KnobSlider(const QString& name, int index, int start, QWidget* parent = nullptr)
      : LevelSlider(name, index, 0, 100, start, Qt::Vertical, parent) {}
};

// A label that reports a click, for choosers made of labels (the note table).
class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A borderless panel floating over the main window. Its background picture is the drag handle:
// a press with any button takes hold, moving with exactly the left button held drags. Escape,
// the "X" and "Cancel" all hide it.
class FloatingPanel : public QFrame {
  Q_OBJECT
 public:
  struct Names {
    const char* panel;
    const char* title;  // may be empty
    const char* closeButton;
    const char* cancelButton;
    const char* picture;
  };
  // `place` in twips within the parent, which lays it out in twips.
  FloatingPanel(const Names& names, const TwipsRect& place, QWidget* parent);
  // Moves the panel's top-left corner, in twips; it stays there until dragged.
  void moveTo(int left, int top);

  QPushButton* closeButton() const { return close_; }
  QPushButton* cancelButton() const { return cancel_; }
  QLabel* picture() const { return picture_; }
  // Where the panel's own controls go (above the picture).
  QWidget* body() const { return body_; }

 signals:
  void closedByButton();  // "X" or "Cancel"

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void closeByButton();

  QLabel* picture_;
  QWidget* body_;
  QPushButton* close_;
  QPushButton* cancel_;
  QPointF dragOffset_;  // pointer position minus panel corner, twips
};

// The keys of a window of its own: Escape, pressed anywhere in `window`, closes it as its close box
// does; Enter or Return that no control of it takes clicks `defaultButton` (if any, and enabled).
void setWindowKeys(QWidget* window, QPushButton* defaultButton = nullptr);

// A tool window over the main window, laid out in twips on a canvas of its own at a fixed design
// size. The main window's canvas drives setPixelsPerTwip, so the window scales with it. Escape
// closes it.
class ToolWindow : public QWidget {
  Q_OBJECT
 public:
  ToolWindow(const TwipsRect& size, Qt::WindowFlags flags, QWidget* parent);
  TwipsCanvas* canvas() const { return canvas_; }
  // Follows the main window's scale.
  void setPixelsPerTwip(double factor);

 private:
  TwipsRect size_;
  TwipsCanvas* canvas_;
};

}  // namespace kelvora::ui
