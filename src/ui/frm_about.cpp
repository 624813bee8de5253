#include "ui/frm_about.h"

#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>

namespace kelvora::ui {

namespace {

QTextCharFormat charFormat(const shell::RtfFormat& f, const std::vector<shell::RtfColor>& colors) {
  QTextCharFormat out;
  out.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
  out.setFontItalic(f.italic);
  out.setFontUnderline(f.underline);
  out.setFontPointSize(f.halfPoints / 2.0);
  if (f.color > 0 && static_cast<std::size_t>(f.color) < colors.size() &&
      !colors[f.color].automatic) {
    const shell::RtfColor& c = colors[f.color];
    out.setForeground(QColor(c.red, c.green, c.blue));
  }
  return out;
}

void insertRuns(QTextCursor& cursor, const shell::RtfRuns& runs,
                const std::vector<shell::RtfColor>& colors) {
  for (const shell::RtfRun& run : runs) {
    QString text = QString::fromUtf8(run.text);
    text.replace('\n', QChar::LineSeparator);
    cursor.insertText(text, charFormat(run.format, colors));
  }
}

}  // namespace

void fillTextDocument(QTextDocument& out, const shell::RtfDocument& doc) {
  out.clear();
  QTextCursor cursor(&out);
  QTextTable* table = nullptr;
  bool first = true;
  for (const shell::RtfBlock& block : doc.blocks) {
    if (block.tableRow) {
      const int columns = std::max<int>(1, static_cast<int>(block.cells.size()));
      if (table == nullptr) {
        if (!first) cursor.insertBlock();
        QTextTableFormat format;
        format.setCellPadding(3);
        format.setBorder(0);
        table = cursor.insertTable(1, columns, format);
      } else {
        table->appendRows(1);
        if (table->columns() < columns) table->appendColumns(columns - table->columns());
      }
      const int row = table->rows() - 1;
      for (int c = 0; c < static_cast<int>(block.cells.size()); ++c) {
        QTextCursor cell = table->cellAt(row, c).firstCursorPosition();
        insertRuns(cell, block.cells[c], doc.colors);
      }
      first = false;
      continue;
    }
    if (table != nullptr) {
      cursor = table->lastCursorPosition();
      cursor.movePosition(QTextCursor::NextBlock);
      table = nullptr;
    } else if (!first) {
      cursor.insertBlock();
    }
    QTextBlockFormat format;
    format.setAlignment(block.centred ? Qt::AlignHCenter : Qt::AlignLeft);
    format.setBottomMargin(4);
    cursor.setBlockFormat(format);
    insertRuns(cursor, block.runs, doc.colors);
    first = false;
  }
}

int printDialogFlags(bool hasSelection) {
  return kPrintReturnDc + kPrintNoPageNums + (hasSelection ? kPrintSelection : 0);
}

bool showPrinterDialog(QPrinter& printer, int flags, QWidget* parent) {
  QPrintDialog dialog(&printer, parent);
  QAbstractPrintDialog::PrintDialogOptions options =
      QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize;
  if ((flags & kPrintNoPageNums) == 0) options |= QAbstractPrintDialog::PrintPageRange;
  if ((flags & kPrintSelection) != 0) {
    options |= QAbstractPrintDialog::PrintSelection;
    dialog.setPrintRange(QAbstractPrintDialog::Selection);
  }
  dialog.setOptions(options);
  return dialog.exec() == QDialog::Accepted;
}

FrmAbout::FrmAbout(const std::filesystem::path& helpFile, QWidget* parent, PrinterDialog dialog)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      dialog_(std::move(dialog)) {
  setObjectName("FrmAbout");
  setWindowTitle("Kelvora Help");
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet("#FrmAbout { background: black; }");
  auto* canvas = new TwipsCanvas(this);
  const QRect size = toPixels(kSize, kDesignPixelsPerTwip);
  setFixedSize(size.size());
  canvas->setGeometry(size);
  move(px(kLeft), px(kTop));

  helpBox_ = new QTextBrowser(canvas);
  helpBox_->setObjectName("HelpBox");
  helpBox_->setOpenLinks(false);
  place(helpBox_, {0, 0, 9015, 7575});
  QFile file(QString::fromStdString(helpFile.string()));
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    fillTextDocument(*helpBox_->document(),
                     shell::parseRtf(std::string_view(bytes.constData(), bytes.size())));
    helpBox_->moveCursor(QTextCursor::Start);
  } else {
    helpBox_->setPlainText("The help file could not be read: " +
                           QString::fromStdString(helpFile.string()));
  }

  auto* print = new QPushButton("Print", canvas);
  print->setObjectName("PrintHelp");
  place(print, {3480, 7680, 1815, 375});
  connect(print, &QPushButton::clicked, this, &FrmAbout::print);
}

void FrmAbout::print() {
  const QTextCursor cursor = helpBox_->textCursor();
  const bool hasSelection = cursor.hasSelection();
  QPrinter printer;
  if (hasSelection) printer.setPrintRange(QPrinter::Selection);
  if (!dialog_(printer, printDialogFlags(hasSelection), this)) return;
  if (hasSelection && printer.printRange() == QPrinter::Selection) {
    QTextDocument part;
    QTextCursor(&part).insertFragment(cursor.selection());
    part.print(&printer);
  } else {
    helpBox_->document()->print(&printer);
  }
}

}  // namespace kelvora::ui
