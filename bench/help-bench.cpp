// The help window's load, run by hand (make bench): a help file of 20,000 table rows, read and
// built into the viewer as the window does when it opens, offscreen.

#include <QApplication>
#include <QTextBrowser>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui/frm_about.h"

namespace {

// A heading, `rows` rows of three cells and a closing paragraph.
std::string helpText(int rows) {
  std::string rtf = "{\\rtf1\\ansi {\\b\\fs32 Commands}\\par\n";
  for (int r = 0; r < rows; ++r) {
    const std::string n = std::to_string(r);
    rtf += "\\trowd\\intbl {\\b Ctrl+";
    rtf += n;
    rtf += "}\\cell Command ";
    rtf += n;
    rtf += "\\cell What it does\\cell\\row\n";
  }
  rtf += "End of the commands.\\par}";
  return rtf;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("help-bench-" + std::to_string(::getpid()) + ".rtf");
  const std::string rtf = helpText(20000);
  std::ofstream(file, std::ios::binary) << rtf;

  const auto t0 = std::chrono::steady_clock::now();
  auto* help = new kelvora::ui::FrmAbout(file, nullptr);
  help->show();
  QApplication::processEvents();
  const auto t1 = std::chrono::steady_clock::now();
  const int blocks = help->helpBox()->document()->blockCount();
  delete help;
  std::filesystem::remove(file);
  std::printf("help window with 20000 table rows (%zu bytes, %d blocks): open %.1f ms\n",
              rtf.size(), blocks, std::chrono::duration<double, std::milli>(t1 - t0).count());
  return 0;
}
