#pragma once
// The help window `FrmAbout`: the help file as rich text in `HelpBox`, `PrintHelp`, which
// prints all of it or the selection through the printer dialog, and the program's version in
// `VersionLabel`. Non-modal and resizable; its close box or Escape destroys it, so each showing
// after a close reads the file again.

#include <QAbstractPrintDialog>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "shell/rtf.h"
#include "ui/layout.h"

class QLabel;
class QPrinter;
class QPushButton;
class QTextBrowser;
class QTextDocument;

namespace kelvora::ui {

// Builds `out` from a read RTF document: paragraphs, character formats, colours and tables, in
// one edit. A document that no viewer lays out yet takes it fastest.
void fillTextDocument(QTextDocument& out, const shell::RtfDocument& doc);

// The printer dialog's flags: a device context for the chosen printer (256), no page-range
// choice (8), and the selection preselected (1) when there is one.
inline constexpr int kPrintReturnDc = 256, kPrintNoPageNums = 8, kPrintSelection = 1;
int printDialogFlags(bool hasSelection);

// Shows the printer dialog for `printer` with `flags`; false when cancelled or failed. Tests put
// a scripted one in place of the desktop's.
using PrinterDialog = std::function<bool(QPrinter& printer, int flags, QWidget* parent)>;
bool showPrinterDialog(QPrinter& printer, int flags, QWidget* parent);

class FrmAbout : public QWidget {
  Q_OBJECT
 public:
  static constexpr TwipsRect kSize{0, 0, 9000, 8145};
  static constexpr TwipsRect kMinimumSize{0, 0, 4500, 3000};

  FrmAbout(const std::filesystem::path& helpFile, QWidget* parent,
           PrinterDialog dialog = showPrinterDialog);

  QTextBrowser* helpBox() const { return helpBox_; }
  // Print: the whole text, or the selection when there is one; nothing when the dialog is
  // cancelled.
  void print();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The row of "Print" under the text, from the window's bottom; its left at the design width.
  static constexpr int kBelowText = 8145 - 7680, kPrintLeft = 3480;

  void layOut();

  TwipsCanvas* canvas_;
  QTextBrowser* helpBox_;
  QPushButton* print_;
  QLabel* version_;
  PrinterDialog dialog_;
};

}  // namespace kelvora::ui
