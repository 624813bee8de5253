// The help window, its printing to a PDF printer, the volume launchers behind the control panel's
// buttons, and the keyboard shortcuts of the main window.

#include "ui/frm_about.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QApplication>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextTable>

#include <cstdio>
#include <fstream>
#include <memory>

#include "core/version.h"
#include "shell/volume_launcher.h"
#include "support/env_var.h"
#include "support/test_files.h"
#include "support/window_fixture.h"
#include "ui/main_window.h"
#include "ui/widgets.h"

namespace kelvora::ui {
namespace {

const std::filesystem::path kHelpFile = std::filesystem::path(KELVORA_SOURCE_DATA) / "help.rtf";

std::string pdfText(const std::filesystem::path& pdf) {
  std::string out;
  const std::string command = "pdftotext -layout '" + pdf.string() + "' - 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  char buf[4096];
  while (pipe && std::fgets(buf, sizeof buf, pipe.get()) != nullptr) out += buf;
  return out;
}

class HelpTest : public testing::MainWindowFixture {
 protected:
  HelpTest() { window.setHelpFile(kHelpFile); }
  // Shortcuts reach the main window only while it is the active window.
  void activate() {
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  testing::ScratchDir dir;
};

TEST_F(HelpTest, HelpButOpensTheHelpFileAsRichTextWithHeadingsBoldAndTheCommandTable) {
  QTest::mouseClick(window.findChild<QPushButton*>("HelpBut"), Qt::LeftButton);
  auto* help = window.findChild<FrmAbout*>("FrmAbout");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->windowTitle(), "Kelvora Help");
  EXPECT_FALSE(help->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(help->findChild<QPushButton*>("PrintHelp")->text(), "Print");
  EXPECT_EQ(help->findChild<QLabel*>("VersionLabel")->text(),
            QStringLiteral("Kelvora ") + kVersion);
  QTextDocument* doc = help->helpBox()->document();
  EXPECT_TRUE(doc->toPlainText().startsWith("Kelvora Help"));
  EXPECT_TRUE(help->helpBox()->isReadOnly());
  // It opens at the beginning of the guide.
  QApplication::processEvents();
  EXPECT_EQ(help->helpBox()->verticalScrollBar()->value(), 0);
  EXPECT_EQ(help->helpBox()->textCursor().position(), 0);

  int bold = 0, large = 0, tables = 0;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      bold += f.fontWeight() == QFont::Bold;
      large += f.fontPointSize() >= 14;
    }
  }
  for (QTextFrame* frame : doc->rootFrame()->childFrames())
    tables += qobject_cast<QTextTable*>(frame) != nullptr;
  EXPECT_GE(bold, 30);
  EXPECT_GE(large, 10);
  EXPECT_GE(tables, 4);
  EXPECT_TRUE(doc->toPlainText().contains("Ctrl+O"));
  EXPECT_FALSE(doc->toPlainText().contains("\\par"));

  // F1 shows the same window again; after its close box it is made afresh.
  activate();
  QTest::keyClick(&window, Qt::Key_F1);
  EXPECT_EQ(window.findChildren<FrmAbout*>().size(), 1);
  QPointer<FrmAbout> old = help;
  help->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(old.isNull());
  activate();
  QTest::keyClick(&window, Qt::Key_F1);
  EXPECT_NE(window.findChild<FrmAbout*>("FrmAbout"), nullptr);
}

TEST_F(HelpTest, AMissingHelpFileOpensTheWindowWithANotice) {
  window.setHelpFile(dir.path("nowhere.rtf"));
  FrmAbout* help = window.showHelp();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_TRUE(help->helpBox()->toPlainText().startsWith("The help file could not be read"));
}

// Fills `doc` with `rtf` and expects its layout told of the change as often as for a single
// paragraph: the document is built in one edit, not row by row. A viewer's document has a
// layout, and the document tells a layout of each change.
void expectOneEdit(QTextDocument& doc, const std::string& rtf) {
  ASSERT_NE(doc.documentLayout(), nullptr);
  int changes = 0;
  const auto counting =
      QObject::connect(&doc, &QTextDocument::contentsChange, [&changes] { ++changes; });
  fillTextDocument(doc, shell::parseRtf("{\\rtf1 One paragraph\\par}"));
  const int changesOfOneParagraph = changes;
  changes = 0;
  fillTextDocument(doc, shell::parseRtf(rtf));
  QObject::disconnect(counting);
  EXPECT_EQ(changes, changesOfOneParagraph);
}

// A help file with a long table: each run of rows becomes one table with all its rows and as many
// columns as its widest row, the paragraphs around them stay in order, and the document is built
// in one edit, so its layout hears of the new text once however many rows there are.
TEST(HelpDocument, TablesOfManyRowsAreBuiltInOneEdit) {
  constexpr int kRows = 300;
  std::string rtf = "{\\rtf1\\ansi {\\b Commands}\\par\n";
  for (int r = 0; r < kRows; ++r) {
    const std::string n = std::to_string(r);
    rtf += "\\trowd\\intbl Key ";
    rtf += n;
    rtf += "\\cell Command ";
    rtf += n;
    rtf += "\\cell";
    if (r % 2 == 1) rtf += " Note\\cell";
    rtf += "\\row\n";
  }
  rtf += "Between\\par\n\\trowd\\intbl a\\cell b\\cell\\row\nEnd\\par}";

  QTextDocument doc;
  expectOneEdit(doc, rtf);

  std::vector<QTextTable*> tables;
  for (QTextFrame* frame : doc.rootFrame()->childFrames())
    if (auto* t = qobject_cast<QTextTable*>(frame)) tables.push_back(t);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0]->rows(), kRows);
  EXPECT_EQ(tables[0]->columns(), 3);
  auto cellText = [](QTextTable* t, int r, int c) {
    const QTextTableCell cell = t->cellAt(r, c);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
  };
  for (int r : {0, 1, 123, kRows - 1}) {
    EXPECT_EQ(cellText(tables[0], r, 0), QString("Key %1").arg(r));
    EXPECT_EQ(cellText(tables[0], r, 1), QString("Command %1").arg(r));
    EXPECT_EQ(cellText(tables[0], r, 2), r % 2 == 1 ? QString("Note") : QString());
  }
  EXPECT_EQ(tables[1]->rows(), 1);
  EXPECT_EQ(tables[1]->columns(), 2);
  EXPECT_EQ(cellText(tables[1], 0, 1), "b");

  const QStringList lines = doc.toPlainText().split('\n');
  EXPECT_EQ(lines.front(), "Commands");
  EXPECT_TRUE(lines.contains("Between"));
  EXPECT_EQ(lines.back(), "End");
  EXPECT_LT(lines.indexOf("Between"), lines.indexOf("End"));
  // Loading is not an edit to take back.
  EXPECT_FALSE(doc.isUndoAvailable());
}

// A table too long for the viewer to lay out as one (20,000 rows in a help file) is set as one
// line a row with its cells at tab stops, in order, built in one edit as well.
TEST(HelpDocument, AVeryLongTableIsSetAsLinesWithTabStops) {
  constexpr int kRows = 2000;
  std::string rtf = "{\\rtf1\\ansi Commands\\par\n";
  for (int r = 0; r < kRows; ++r) {
    const std::string n = std::to_string(r);
    rtf += "\\trowd\\intbl Ctrl+";
    rtf += n;
    rtf += "\\cell Command ";
    rtf += n;
    rtf += "\\cell What it does\\cell\\row\n";
  }
  rtf += "End\\par}";

  QTextDocument doc;
  expectOneEdit(doc, rtf);

  for (QTextFrame* frame : doc.rootFrame()->childFrames())
    EXPECT_EQ(qobject_cast<QTextTable*>(frame), nullptr);
  ASSERT_EQ(doc.blockCount(), kRows + 2);
  EXPECT_EQ(doc.firstBlock().text(), "Commands");
  EXPECT_EQ(doc.lastBlock().text(), "End");
  QTextBlock row = doc.firstBlock().next();
  const QList<QTextOption::Tab> tabs = row.blockFormat().tabPositions();
  ASSERT_EQ(tabs.size(), 2);
  EXPECT_GT(tabs[0].position, 0);
  EXPECT_GT(tabs[1].position, tabs[0].position);
  for (int r = 0; r < kRows; ++r, row = row.next()) {
    ASSERT_EQ(row.text(), QString("Ctrl+%1\tCommand %1\tWhat it does").arg(r));
    ASSERT_EQ(row.blockFormat().tabPositions(), tabs);
  }
}

struct PrintCase {
  bool select;
  bool accept;
};

class PrintTest : public HelpTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintTest, PrintsAllOrTheSelectionAndCancelPrintsNothing) {
  const bool select = GetParam().select;
  const bool accept = GetParam().accept;
  const auto pdf = dir.path("help.pdf");
  int flags = -1;
  FrmAbout help(kHelpFile, nullptr, [&](QPrinter& printer, int f, QWidget*) {
    flags = f;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return accept;
  });
  QTextCursor cursor = help.helpBox()->textCursor();
  if (select) {
    // The words "Keyboard shortcuts", a heading further down.
    const QTextCursor found = help.helpBox()->document()->find("Keyboard shortcuts");
    ASSERT_FALSE(found.isNull());
    help.helpBox()->setTextCursor(found);
  }
  QTest::mouseClick(help.findChild<QPushButton*>("PrintHelp"), Qt::LeftButton);
  EXPECT_EQ(flags, select ? 265 : 264);
  if (!accept) {
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_TRUE(prompts.shown().empty());
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const std::string text = pdfText(pdf);
  EXPECT_NE(text.find("Keyboard shortcuts"), std::string::npos) << text.substr(0, 200);
  if (select) {
    EXPECT_EQ(text.find("Kelvora Help"), std::string::npos);
    EXPECT_EQ(text.find("Properties"), std::string::npos);
  } else {
    EXPECT_NE(text.find("Kelvora Help"), std::string::npos);
    EXPECT_NE(text.find("kelvora-cli"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Print, PrintTest,
                         ::testing::Values(PrintCase{false, true}, PrintCase{true, true},
                                           PrintCase{false, false}, PrintCase{true, false}),
                         [](const auto& info) {
                           return std::string(info.param.select ? "Selection" : "All") +
                                  (info.param.accept ? "Printed" : "Cancelled");
                         });

TEST_F(HelpTest, LaunchersStartTheMixerFromPathOrShowTheirMessages) {
  std::filesystem::create_directories(dir.path("bin"));
  const auto fake = dir.path("bin") / "pwvucontrol";
  std::ofstream(fake) << "#!/bin/sh\n: > \"" << fake.string() << ".ran\"\n";
  ::chmod(fake.c_str(), 0755);
  {
    testing::EnvVar path("PATH", dir.path("bin").c_str());
    QTest::mouseClick(window.findChild<PictureButton*>("WinPlayVol"), Qt::LeftButton);
  }
  // The launcher starts the mixer on its own; it shows that it ran by the file it makes.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return std::filesystem::exists(fake.string() + ".ran"); }, 5000));
  EXPECT_TRUE(prompts.shown().empty());

  testing::EnvVar path("PATH", dir.path("empty").c_str());
  QTest::mouseClick(window.findChild<PictureButton*>("WinRecVol"), Qt::LeftButton);
  QTest::mouseClick(window.findChild<PictureButton*>("WinPlayVol"), Qt::LeftButton);
  using shell::triedControlsText;
  EXPECT_EQ(prompts.messages(),
            (std::vector<std::string>{"Record volume control not found\n" +
                                          triedControlsText(shell::VolumeControl::Recording),
                                      "Could not locate Windows Sound Volume Control\n" +
                                          triedControlsText(shell::VolumeControl::Playback)}));
}

TEST_F(HelpTest, ShortcutsRunTheirButtonsCommands) {
  std::vector<std::string> ran;
  for (const char* name : {"OpenFile", "SaveWav", "Play", "StopPlay"})
    QObject::connect(window.findChild<QAbstractButton*>(name), &QAbstractButton::released,
                     [&ran, name] { ran.push_back(name); });
  // Open and Save show their dialogs; a cancelled dialog ends them.
  prompts.choose(std::nullopt);
  prompts.choose(std::nullopt);

  activate();
  QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(&window, Qt::Key_Space);
  state.playback.timerOn = true;
  QTest::keyClick(&window, Qt::Key_Space);
  EXPECT_EQ(ran, (std::vector<std::string>{"OpenFile", "SaveWav", "Play", "StopPlay"}));
  EXPECT_EQ(prompts.shown().size(), 2u);
  EXPECT_EQ(prompts.shown().at(0).kind, "open");

  EXPECT_EQ(window.findChild<QWidget*>("OpenFile")->toolTip(),
            "Load WAV,AIF,MP3,or CD file (Ctrl+O)");
  EXPECT_EQ(window.findChild<QWidget*>("Play")->toolTip(), "Play Waveform (Space)");
  EXPECT_EQ(window.findChild<QWidget*>("HelpBut")->toolTip(), "Help (F1)");
}

}  // namespace
}  // namespace kelvora::ui
