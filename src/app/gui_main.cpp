// kelvora: the editor. With a file path and no display it loads the file and prints what it
// loaded, so the command works on a headless machine too.

#include <QApplication>

#include <cstdlib>
#include <iostream>

#include "core/app_state.h"
#include "core/numeric.h"
#include "fileio/commands.h"
#include "fileio/properties.h"
#include "platform/console_prompts.h"
#include "platform/qt/qt_prompts.h"
#include "ui/main_window.h"

namespace {

bool haveDisplay() {
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
         std::getenv("QT_QPA_PLATFORM") != nullptr;
}

// The command-line path: quotes become spaces and the ends are trimmed; its case is kept.
std::string commandLinePath(int argc, char** argv) {
  std::string path;
  for (int i = 1; i < argc; ++i) path += (i > 1 ? " " : "") + std::string(argv[i]);
  for (char& c : path)
    if (c == '"') c = ' ';
  const auto first = path.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return path.substr(first, path.find_last_not_of(' ') - first + 1);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kelvora;
  AppState state;
  const std::string path = commandLinePath(argc, argv);
  const std::string kind = fileKindOf(path);
  const bool loadable = kind == "wav" || kind == "aif";

  if (!haveDisplay()) {
    if (!loadable) {
      std::cerr << "kelvora: no display; give a WAV or AIF file to load it without one.\n";
      return 1;
    }
    platform::ConsolePrompts prompts(std::cerr);
    platform::NoEventLoop loop;
    platform::Services services{prompts, loop};
    state.doc.pendingPath = path;
    if (fileio::open(state, services) != fileio::OpenResult::Loaded) return 1;
    std::cout << state.texts.caption << "\n" << fileio::describeDocument(state);
    return 0;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("Kelvora");
  platform::QtPrompts prompts;
  platform::QtEventLoop loop;
  platform::Services services{prompts, loop};
  ui::MainWindow window(state, services);
  prompts.setParent(&window);
  loop.beforeYield = [&window] { window.refresh(); };
  window.showMaximized();
  if (loadable) {
    state.doc.pendingPath = path;
    fileio::open(state, services);
    window.refresh();
  }
  return app.exec();
}
