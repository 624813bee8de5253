/*
 * Implements the editor's own controls and the builders that create, name and place them in twips.
 * The add* helpers make a child, set its objectName and place it. PictureButton paints its own
 * face and SVG. LevelSlider wraps a QSlider and exposes its value as text. FloatingPanel lays out
 * a drag picture, body, title and close buttons, and hides itself on Escape or on either button.
 * setWindowKeys keeps one key filter per window. ToolWindow sizes itself and its canvas from a
 * twips rect at the current scale.
 */
#include "ui/widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/numeric.h"

namespace kelvora::ui {

// For example, ("HSlider11", 2) gives "HSlider11_2".
QString arrayName(const char* name, int index) {
  return QString::fromLatin1(name) + "_" + QString::number(index);
}

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, const TwipsRect& r) {
  auto* l = new QLabel(text, parent);
  // A null name leaves the label unnamed.
  if (name != nullptr) l->setObjectName(name);
  place(l, r);
  return l;
}

PictureButton* addPictureButton(QWidget* parent, const char* name, const char* icon,
                                const char* tip, const TwipsRect& r) {
  auto* b = new PictureButton(name, icon, QString::fromUtf8(tip), parent);
  place(b, r);
  return b;
}

QGroupBox* addFrame(QWidget* parent, const char* name, const char* caption, const TwipsRect& r) {
  auto* f = new QGroupBox(QString::fromUtf8(caption), parent);
  f->setObjectName(name);
  place(f, r);
  return f;
}

QCheckBox* addCheckBox(QWidget* parent, const char* name, const QString& text, const TwipsRect& r) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(name);
  place(box, r);
  return box;
}

QPushButton* addButton(QWidget* parent, const char* name, const QString& text, const TwipsRect& r) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  place(b, r);
  return b;
}

PictureButton::PictureButton(const QString& name, const QString& icon, const QString& tip,
                             QWidget* parent)
    : QAbstractButton(parent), icon_(":/icons/" + icon + ".svg") {
  setObjectName(name);
  setToolTip(tip);
  setCursor(Qt::PointingHandCursor);
  // NoFocus means a click does not take keyboard focus from the window's controls.
  setFocusPolicy(Qt::NoFocus);
}

void PictureButton::setActive(bool on) {
  if (on == active_) return;
  active_ = on;
  update();
}

void PictureButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A lit button is drawn as if held down: a darker gradient, a green border and the icon shifted
  // by 1 px. Its border is also 2 px instead of 1.
  const bool down = isDown() || active_;
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, down ? QColor(20, 28, 36) : QColor(70, 84, 98));
  g.setColorAt(1, down ? QColor(44, 56, 68) : QColor(34, 42, 52));
  p.setPen(QPen(down ? QColor(90, 200, 130) : QColor(110, 124, 140), active_ ? 2 : 1));
  p.setBrush(g);
  p.drawRoundedRect(r, 4, 4);
  // The icon is a square 70% of the shorter side, centred.
  const qreal side = std::min(r.width(), r.height()) * 0.7;
  QRectF iconRect(0, 0, side, side);
  iconRect.moveCenter(r.center() + (down ? QPointF(1, 1) : QPointF(0, 0)));
  if (icon_.isValid()) icon_.render(&p, iconRect);
}

LevelSlider::LevelSlider(const QString& name, int index, int minimum, int maximum, int start,
                         Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), slider_(new QSlider(orientation, this)), index_(index) {
  setObjectName(name);
  setProperty("index", index);
  slider_->setObjectName(name + "_track");
  slider_->setRange(minimum, maximum);
  slider_->setValue(start);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(slider_);
  // QSlider emits valueChanged only when the value actually changes, so setting the same value
  // raises no changed signal.
  connect(slider_, &QSlider::valueChanged, this, [this] { emit changed(index_); });
}

void LevelSlider::setMyvalue(const QString& text) {
  bool ok = false;
  // Surrounding spaces are ignored. Text that is not an integer leaves the slider as it is, and
  // QSlider clamps out-of-range values to its range.
  const int v = text.trimmed().toInt(&ok);
  if (ok) slider_->setValue(v);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A click counts only if the left button is released inside the label, so dragging off before
  // releasing cancels it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
  QLabel::mouseReleaseEvent(event);
}

FloatingPanel::FloatingPanel(const Names& names, const TwipsRect& r, QWidget* parent)
    : QFrame(parent) {
  setObjectName(names.panel);
  place(this, r);
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::ClickFocus);

  picture_ = new QLabel(this);
  picture_->setObjectName(names.picture);
  // The picture covers the whole panel and is created first, so the children made later stack
  // above it and take their own clicks.
  place(picture_, {0, 0, r.width, r.height});
  picture_->setStyleSheet(
      "background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #2b3a4a, stop:1 #15202b);"
      "border: 1px solid #5b7085;");
  picture_->setCursor(Qt::SizeAllCursor);
  picture_->installEventFilter(this);

  body_ = new QWidget(this);
  body_->setObjectName(QString::fromLatin1(names.panel) + "_body");
  // The body starts 420 twips from the top and ends 600 twips above the bottom. Cancel sits in
  // that bottom strip.
  place(body_, {120, 420, r.width - 240, r.height - 1020});

  if (names.title != nullptr && *names.title != '\0') {
    auto* title = new QLabel(QString::fromUtf8(names.title), this);
    title->setObjectName(QString::fromLatin1(names.panel) + "_title");
    title->setStyleSheet("color: #e8eef4; background: transparent;");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    place(title, {180, 90, r.width - 600, 270});
    // Clicks on the title fall through to the picture underneath, so the title can be used to
    // drag.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  close_ = new QPushButton("X", this);
  close_->setObjectName(names.closeButton);
  place(close_, {r.width - 255 - 60, 60, 255, 255});
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName(names.cancelButton);
  place(cancel_, {r.width - 1215 - 120, r.height - 375 - 120, 1215, 375});
  for (QPushButton* b : {close_, cancel_})
    connect(b, &QPushButton::clicked, this, &FloatingPanel::closeByButton);
  // The panel starts hidden, and its owner shows it.
  hide();
}

void FloatingPanel::closeByButton() {
  // The panel is hidden before the signal, so handlers already see it closed.
  hide();
  emit closedByButton();
}

void FloatingPanel::moveTo(int left, int top) {
  TwipsRect r = placedRect(this);
  r.left = left;
  r.top = top;
  place(this, r);
}

void FloatingPanel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Escape goes the same way as X and Cancel and emits closedByButton.
    closeByButton();
    return;
  }
  QFrame::keyPressEvent(event);
}

bool FloatingPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched != picture_) return QFrame::eventFilter(watched, event);
  // The offset and the new corner are both taken in twips from the same pointer reading, so the
  // panel follows the pointer by the distance moved at any scale.
  auto pointerTwips = [this](const QMouseEvent* e) {
    return QPointF(parentWidget()->mapFromGlobal(e->globalPosition())) /
           pixelsPerTwipOf(parentWidget());
  };
  if (event->type() == QEvent::MouseButtonPress) {
    setFocus();
    const TwipsRect r = placedRect(this);
    // The offset is stored in twips. For example, a pointer at (1500, 900) on a panel at (1000,
    // 600) gives (500, 300); moving the pointer to (1700, 1000) then puts the corner at (1200,
    // 700).
    dragOffset_ = pointerTwips(static_cast<QMouseEvent*>(event)) - QPointF(r.left, r.top);
    // The press is consumed whichever button it uses.
    return true;
  }
  if (event->type() == QEvent::MouseMove) {
    auto* e = static_cast<QMouseEvent*>(event);
    // Moves made with any other button combination are swallowed without dragging.
    if (e->buttons() != Qt::LeftButton) return true;
    const QPointF corner = pointerTwips(e) - dragOffset_;
    moveTo(static_cast<int>(roundToInt64(corner.x())), static_cast<int>(roundToInt64(corner.y())));
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

namespace {

// Watches a window's keys; a key a control of the window does not take reaches the window, and
// this filter, after it.
class WindowKeys : public QObject {
 public:
  static constexpr const char* kName = "windowKeys";

  // The filter is parented to the window, so it is deleted along with it.
  WindowKeys(QWidget* window, QPushButton* defaultButton)
      : QObject(window), window_(window), default_(defaultButton) {
    setObjectName(kName);
    if (defaultButton != nullptr) defaultButton->setDefault(true);
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Any modifier other than the keypad flag lets the key pass, so keypad Enter still counts but
    // Ctrl+Enter does not.
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    if (key->key() == Qt::Key_Escape) {
      window_->close();
      return true;
    }
    // default_ is a QPointer, so a deleted button reads as null here.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && default_ != nullptr &&
        default_->isVisible() && default_->isEnabled()) {
      default_->click();
      return true;
    }
    return false;
  }

 private:
  QWidget* window_;
  QPointer<QPushButton> default_;
};

}  // namespace

void setWindowKeys(QWidget* window, QPushButton* defaultButton) {
  // A window has one set of keys: a later call replaces the earlier.
  delete window->findChild<QObject*>(WindowKeys::kName, Qt::FindDirectChildrenOnly);
  new WindowKeys(window, defaultButton);
}

ToolWindow::ToolWindow(const TwipsRect& size, Qt::WindowFlags flags, QWidget* parent)
    : QWidget(parent, flags), size_(size), canvas_(new TwipsCanvas(this)) {
  setPixelsPerTwip(kDesignPixelsPerTwip);
  // No default button is set here. A later setWindowKeys call on the same window replaces this
  // one.
  setWindowKeys(this);
}

void ToolWindow::setPixelsPerTwip(double factor) {
  const QRect r = toPixels(size_, factor);
  // The fixed size stops the user from resizing the window away from its design layout. The canvas
  // gets the same pixel rect and scale.
  setFixedSize(r.size());
  canvas_->setGeometry(r);
  canvas_->setPixelsPerTwip(factor);
}

}  // namespace kelvora::ui
