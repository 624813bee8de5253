/*
 * Shows the prompts as modal Qt dialogs over the parent window, mapping the platform's buttons,
 * icons and answers to Qt's and back. Opening and saving share one dialog runner that applies the
 * FileDialog's filters, folder, start path and recent files, then writes back the filter the user
 * picked. The event loop's yield and wait both run the beforeYield hook before Qt handles events.
 */
#include "platform/qt/qt_prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

namespace kelvora::platform {

namespace {

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

QMessageBox::Icon qtIcon(Icon icon) {
  switch (icon) {
    case Icon::Information:
      return QMessageBox::Information;
    case Icon::Warning:
      return QMessageBox::Warning;
    case Icon::Critical:
      return QMessageBox::Critical;
    case Icon::Question:
      return QMessageBox::Question;
    case Icon::None:
      break;
  }
  // Icon::None, and any value the switch does not list, shows no icon.
  return QMessageBox::NoIcon;
}

// The recent files: their folders in the dialog's history, and the files themselves in a list
// under the dialog's own controls (where the dialog is Qt's own), which selects the one chosen.
void offerRecent(QFileDialog& box, const std::vector<std::string>& recent) {
  if (recent.empty()) return;
  QStringList folders;
  for (const std::string& path : recent) {
    const QString folder = QFileInfo(q(path)).absolutePath();
    if (!folders.contains(folder)) folders << folder;
  }
  box.setHistory(folders);
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  auto* list = new QComboBox(&box);
  list->setObjectName("RecentFiles");
  // The empty first entry is what the list shows at first, so no recent file is selected until the
  // user picks one; choosing the empty entry again is ignored below.
  list->addItem(QString());
  for (const std::string& path : recent) list->addItem(q(path));
  // The box is the connection's context, so the lambda's reference to it is dropped together with
  // the box.
  QObject::connect(list, &QComboBox::textActivated, &box, [&box](const QString& path) {
    if (!path.isEmpty()) box.selectFile(path);
  });
  const int row = grid->rowCount();
  grid->addWidget(new QLabel("Recent files:", &box), row, 0);
  // The list spans every column after the label's.
  grid->addWidget(list, row, 1, 1, grid->columnCount() - 1);
}

std::optional<std::string> runDialog(QWidget* parent, FileDialog& dialog, bool saving) {
  QFileDialog box(parent);
  box.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  box.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // The command asks about replacing a file itself, once it knows the final name.
  box.setOption(QFileDialog::DontConfirmOverwrite, true);
  const QStringList filters = qtNameFilters(dialog.filter);
  box.setNameFilters(filters);
  // An index outside 1..count leaves Qt's own default filter selected.
  if (dialog.filterIndex >= 1 && dialog.filterIndex <= filters.size())
    box.selectNameFilter(filters[dialog.filterIndex - 1]);
  if (!dialog.folder.empty()) box.setDirectory(q(dialog.folder));
  if (!dialog.startPath.empty()) box.selectFile(q(dialog.startPath));
  offerRecent(box, dialog.recent);
  // On cancel, or with no file chosen, filterIndex keeps its old value.
  if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return std::nullopt;
  // indexOf gives 0-based positions, so the second filter becomes 2; a filter not in the list
  // gives -1, stored as 0.
  dialog.filterIndex = static_cast<int>(filters.indexOf(box.selectedNameFilter())) + 1;
  return box.selectedFiles().first().toStdString();
}

}  // namespace

QStringList qtNameFilters(const std::string& filter) {
  const QStringList parts = q(filter).split('|');
  QStringList out;
  // Takes description and pattern in pairs, dropping a trailing description with no pattern.
  // "Sound (*.wav)|*.wav;*.aif" becomes "Sound (*.wav *.aif)": the description is cut at its first
  // '(' and trimmed, and semicolons become spaces.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1];
    pattern.replace(';', ' ');
    const QString& desc = parts[i];
    out << (desc.contains('(') ? desc.section('(', 0, 0).trimmed() : desc) + " (" + pattern + ")";
  }
  return out;
}

Answer QtPrompts::message(const std::string& text, Buttons buttons, Icon icon,
                          const std::string& title) {
  QMessageBox box(qtIcon(icon), q(title), q(text), QMessageBox::NoButton, parent_);
  switch (buttons) {
    case Buttons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case Buttons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case Buttons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case Buttons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    case QMessageBox::Ok:
      return Answer::Ok;
    // Cancel, and any other result such as closing the box, counts as Cancel.
    default:
      return Answer::Cancel;
  }
}

std::optional<std::string> QtPrompts::input(const std::string& prompt, const std::string& title,
                                            const std::string& initial) {
  bool ok = false;
  const QString text =
      QInputDialog::getText(parent_, q(title), q(prompt), QLineEdit::Normal, q(initial), &ok);
  // Only a cancel gives nothing; an accepted empty text returns an empty string.
  if (!ok) return std::nullopt;
  return text.toStdString();
}

std::optional<std::string> QtPrompts::openFile(FileDialog& dialog) {
  return runDialog(parent_, dialog, false);
}

std::optional<std::string> QtPrompts::saveFile(FileDialog& dialog) {
  return runDialog(parent_, dialog, true);
}

void QtEventLoop::yield() {
  if (beforeYield) beforeYield();
  QApplication::processEvents();
}

void QtEventLoop::waitForEvents() {
  if (beforeYield) beforeYield();
  // Unlike yield, this blocks until at least one event arrives.
  QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace kelvora::platform
