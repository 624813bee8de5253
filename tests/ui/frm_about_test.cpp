// The help window, its printing to a PDF printer, the volume launchers behind the control panel's
// buttons, and the keyboard shortcuts of the main window.

#include "ui/frm_about.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QApplication>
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

#include "env_var.h"
#include "fileio/test_files.h"
#include "platform/scripted_prompts.h"
#include "ui/main_window.h"
#include "ui/widgets.h"
#include "watching_loop.h"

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

class HelpTest : public ::testing::Test {
 protected:
  HelpTest() : window(state, services) {
    loop.onYield = [] { QApplication::processEvents(); };
    window.setHelpFile(kHelpFile);
    window.show();
  }
  // Shortcuts reach the main window only while it is the active window.
  void activate() {
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  AppState state;
  platform::ScriptedPrompts prompts;
  testing::WatchingLoop loop;
  platform::Services services{prompts, loop};
  MainWindow window;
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

struct PrintCase {
  bool select;
  bool accept;
};

class PrintTest : public HelpTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintTest, PrintsAllOrTheSelectionAndCancelPrintsNothing) {
  const auto [select, accept] = GetParam();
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
  for (int i = 0; i < 500 && !std::filesystem::exists(fake.string() + ".ran"); ++i)
    QTest::qWait(10);
  EXPECT_TRUE(std::filesystem::exists(fake.string() + ".ran"));
  EXPECT_TRUE(prompts.shown().empty());

  testing::EnvVar path("PATH", dir.path("empty").c_str());
  QTest::mouseClick(window.findChild<PictureButton*>("WinRecVol"), Qt::LeftButton);
  QTest::mouseClick(window.findChild<PictureButton*>("WinPlayVol"), Qt::LeftButton);
  EXPECT_EQ(prompts.messages(),
            (std::vector<std::string>{"Record volume control not found",
                                      "Could not locate Windows Sound Volume Control"}));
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
