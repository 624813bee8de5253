#include "ui/prop_form.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "ui/widgets.h"

namespace kelvora::ui {

namespace {

constexpr int kRowTop = 120, kRowPitch = 420, kCaptionLeft = 120, kCaptionWidth = 1500,
              kValueLeft = 1680, kValueWidth = 3600, kRowHeight = 330;

struct Row {
  const char* caption;
  const char* name;
  bool box;  // a tag box the user edits, else a label
};

// Top to bottom, as the window shows them.
const Row kRows[] = {
    {"Filename:", "FileName", false},
    {"Size (bytes):", "FileSize", false},
    {"Artist:", "Artist", true},
    {"Title:", "Title", true},
    {"Album:", "Album", true},
    {"Genre:", "Genre", true},
    {"Sample Rate:", "SampleRate", false},
    {"Bits:", "Bits", false},
    {"Date Modified:", "DateModified", false},
    {"Track:", "Track", false},
};

}  // namespace

std::string localeDateText(std::time_t when) {
  const QLocale locale;
  const QDateTime t = QDateTime::fromSecsSinceEpoch(when);
  return (locale.toString(t.date(), QLocale::ShortFormat) + " " +
          locale.toString(t.time(), QLocale::LongFormat))
      .toStdString();
}

PropForm::PropForm(AppState& state, QWidget* parent) : QWidget(parent, Qt::Window), state_(state) {
  setObjectName("PropForm");
  setWindowTitle("Properties");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* canvas = new TwipsCanvas(this);
  const QRect size = toPixels(kSize, kDesignPixelsPerTwip);
  setFixedSize(size.size());
  canvas->setGeometry(size);

  int label = 0, box = 0;
  for (int i = 0; i < 10; ++i) {
    const Row& r = kRows[i];
    const int top = kRowTop + i * kRowPitch;
    addLabel(canvas, nullptr, r.caption, {kCaptionLeft, top, kCaptionWidth, kRowHeight});
    const TwipsRect at{kValueLeft, top, kValueWidth, kRowHeight};
    if (!r.box) {
      values_[label++] = addLabel(canvas, r.name, "Unknown", at);
      continue;
    }
    auto* edit = new QLineEdit("Unknown", canvas);
    edit->setObjectName(r.name);
    place(edit, at);
    const auto which = static_cast<fileio::TagBox>(box);
    connect(edit, &QLineEdit::textEdited, this, [this, which](const QString& text) {
      fileio::editTag(form_, which, text.toStdString());
      apply_->setEnabled(true);
    });
    boxes_[box++] = edit;
  }
  const int buttonsTop = kRowTop + 10 * kRowPitch + 120;
  apply_ =
      addButton(canvas, "ApplyChanges", "Apply Changes", {kCaptionLeft, buttonsTop, 1815, 375});
  auto* cancel =
      addButton(canvas, "CancelProp", "Cancel", {kSize.width - 120 - 1215, buttonsTop, 1215, 375});
  connect(apply_, &QPushButton::clicked, this, [this] {
    fileio::applyProperties(form_, state_.doc);
    hide();
    emit applied();
  });
  connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
  setWindowKeys(this, apply_);
  showForm();
}

void PropForm::showProperties() {
  fileio::fillProperties(form_, state_.doc, localeDateText);
  showForm();
  show();
  raise();
  activateWindow();
}

void PropForm::showForm() {
  const std::string* labels[] = {&form_.fileName, &form_.size,         &form_.sampleRate,
                                 &form_.bits,     &form_.dateModified, &form_.track};
  for (int i = 0; i < 6; ++i) values_[i]->setText(QString::fromStdString(*labels[i]));
  // A long path runs past the window; the tooltip shows all of it.
  values_[0]->setToolTip(values_[0]->text());
  const std::string* tags[] = {&form_.artist, &form_.title, &form_.album, &form_.genre};
  for (int i = 0; i < 4; ++i) {
    const QString text = QString::fromStdString(*tags[i]);
    if (boxes_[i]->text() != text) boxes_[i]->setText(text);
  }
  apply_->setEnabled(form_.applyEnabled);
}

}  // namespace kelvora::ui
