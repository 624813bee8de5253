#include "ui/frm_about.h"

#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextTable>

#include "core/version.h"
#include "ui/widgets.h"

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

void writeParagraph(QTextCursor& cursor, const shell::RtfBlock& block,
                    const std::vector<shell::RtfColor>& colors) {
  QTextBlockFormat format;
  format.setAlignment(block.centred ? Qt::AlignHCenter : Qt::AlignLeft);
  format.setBottomMargin(4);
  cursor.setBlockFormat(format);
  insertRuns(cursor, block.runs, colors);
}

// Tables up to this many rows are laid out as tables. The viewer lays out a table whole, at
// about half a millisecond a row, so longer ones are set as lines with a tab stop per column.
constexpr std::size_t kMaxTableRows = 500;

// Rows [first, end) as lines, their cells at tab stops placed after each column's longest text.
void writeRowsAsLines(QTextCursor& cursor, const QTextDocument& out,
                      const std::vector<shell::RtfBlock>& blocks, std::size_t first,
                      std::size_t end, const std::vector<shell::RtfColor>& colors) {
  std::vector<std::size_t> longest;  // per column: the row whose cell has the most bytes
  std::vector<std::size_t> bytes;
  for (std::size_t i = first; i < end; ++i) {
    const auto& cells = blocks[i].cells;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      std::size_t n = 0;
      for (const shell::RtfRun& run : cells[c]) n += run.text.size();
      if (c >= bytes.size()) bytes.resize(c + 1, 0), longest.resize(c + 1, i);
      if (n > bytes[c]) bytes[c] = n, longest[c] = i;
    }
  }
  const qreal gap = 3 * QFontMetricsF(out.defaultFont()).averageCharWidth();
  QList<QTextOption::Tab> tabs;
  qreal at = 0;
  for (std::size_t c = 0; c + 1 < bytes.size(); ++c) {
    for (const shell::RtfRun& run : blocks[longest[c]].cells[c]) {
      QFont font = out.defaultFont();
      font.setPointSizeF(run.format.halfPoints / 2.0);
      font.setBold(run.format.bold);
      font.setItalic(run.format.italic);
      at += QFontMetricsF(font).horizontalAdvance(QString::fromUtf8(run.text));
    }
    at += gap;
    tabs.append(QTextOption::Tab(at, QTextOption::LeftTab));
  }
  QTextBlockFormat format;
  format.setTabPositions(tabs);
  for (std::size_t i = first; i < end; ++i) {
    if (i > first) cursor.insertBlock();
    cursor.setBlockFormat(format);
    const auto& cells = blocks[i].cells;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) cursor.insertText("\t");
      insertRuns(cursor, cells[c], colors);
    }
  }
}

}  // namespace

void fillTextDocument(QTextDocument& out, const shell::RtfDocument& doc) {
  out.clear();
  // Nothing of loading the file is for Undo to take back.
  const bool undo = out.isUndoRedoEnabled();
  out.setUndoRedoEnabled(false);
  QTextCursor cursor(&out);
  // One edit: the layout hears of the new text once rather than after every run, and each table
  // is made with all its rows at once (a row appended is a table laid out afresh).
  cursor.beginEditBlock();
  const std::vector<shell::RtfBlock>& blocks = doc.blocks;
  bool first = true;
  for (std::size_t i = 0; i < blocks.size();) {
    if (blocks[i].tableRow) {
      std::size_t end = i;
      int columns = 1;
      for (; end < blocks.size() && blocks[end].tableRow; ++end)
        columns = std::max(columns, static_cast<int>(blocks[end].cells.size()));
      if (!first) cursor.insertBlock();
      if (end - i > kMaxTableRows) {
        writeRowsAsLines(cursor, out, blocks, i, end, doc.colors);
        i = end;
        first = false;
        continue;
      }
      QTextTableFormat format;
      format.setCellPadding(3);
      format.setBorder(0);
      QTextTable* table = cursor.insertTable(static_cast<int>(end - i), columns, format);
      for (int row = 0; i < end; ++i, ++row) {
        const std::vector<shell::RtfRuns>& cells = blocks[i].cells;
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
          QTextCursor cell = table->cellAt(row, c).firstCursorPosition();
          insertRuns(cell, cells[static_cast<std::size_t>(c)], doc.colors);
        }
      }
      // The text after a table goes into the block that follows it.
      cursor = table->lastCursorPosition();
      cursor.movePosition(QTextCursor::NextBlock);
      first = false;
      if (i < blocks.size()) {
        writeParagraph(cursor, blocks[i], doc.colors);
        ++i;
      }
      continue;
    }
    if (!first) cursor.insertBlock();
    writeParagraph(cursor, blocks[i], doc.colors);
    first = false;
    ++i;
  }
  cursor.endEditBlock();
  out.setUndoRedoEnabled(undo);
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
  setStyleSheet("#FrmAbout { background: black; } #VersionLabel { color: silver; }");
  canvas_ = new TwipsCanvas(this);
  helpBox_ = new QTextBrowser(canvas_);
  helpBox_->setObjectName("HelpBox");
  helpBox_->setOpenLinks(false);
  print_ = new QPushButton("Print", canvas_);
  print_->setObjectName("PrintHelp");
  connect(print_, &QPushButton::clicked, this, &FrmAbout::print);
  version_ = new QLabel(QStringLiteral("Kelvora ") + kVersion, canvas_);
  version_->setObjectName("VersionLabel");
  setWindowKeys(this);
  // Resizable: the text takes what the window gains, the row below it keeps its height.
  setMinimumSize(toPixels(kMinimumSize, kDesignPixelsPerTwip).size());
  resize(toPixels(kSize, kDesignPixelsPerTwip).size());
  // Laid out before the text comes, so the viewer opens at its start at its real size.
  layOut();

  QFile file(QString::fromStdString(helpFile.string()));
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    // Built apart and then handed to the viewer: in the viewer's own document every insertion
    // would ask its layout where the cursor stands, laying out a long table again each time.
    auto* text = new QTextDocument(helpBox_);
    fillTextDocument(*text, shell::parseRtf(std::string_view(bytes.constData(), bytes.size())));
    helpBox_->setDocument(text);
    helpBox_->moveCursor(QTextCursor::Start);
  } else {
    helpBox_->setPlainText("The help file could not be read: " +
                           QString::fromStdString(helpFile.string()));
  }
}

void FrmAbout::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void FrmAbout::layOut() {
  canvas_->setGeometry(rect());
  const int width = static_cast<int>(this->width() * kDesignTwipsPerPixel);
  const int height = static_cast<int>(this->height() * kDesignTwipsPerPixel);
  const int row = height - kBelowText;
  place(helpBox_, {0, 0, width, row - 105});
  // "Print" where the design has it, kept in the middle as the window widens.
  place(print_, {kPrintLeft + (width - kSize.width) / 2, row, 1815, 375});
  place(version_, {120, row + 45, 3000, 300});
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
