#pragma once
// The Properties window `PropForm`: the document's identity, format and size, and its four text
// tags to edit. Non-modal; Apply Changes and Cancel hide it and it keeps its texts while hidden.
// Its close box destroys it (WA_DeleteOnClose), so the next showing starts afresh.

#include <QWidget>

#include "core/app_state.h"
#include "fileio/properties.h"
#include "ui/layout.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kelvora::ui {

class PropForm : public QWidget {
  Q_OBJECT
 public:
  static constexpr TwipsRect kSize{0, 0, 5400, 5160};

  PropForm(AppState& state, QWidget* parent);

  // Show properties: fills the fields from the document and shows the window.
  void showProperties();
  const fileio::PropertiesForm& form() const { return form_; }

 signals:
  // Apply Changes changed the document.
  void applied();

 private:
  void showForm();

  AppState& state_;
  fileio::PropertiesForm form_;
  QLabel* values_[6] = {};    // file name, size, rate, bits, date, track
  QLineEdit* boxes_[4] = {};  // artist, title, album, genre
  QPushButton* apply_ = nullptr;
};

// The date and time of a file as the user's locale writes a short date and a long time.
std::string localeDateText(std::time_t when);

}  // namespace kelvora::ui
