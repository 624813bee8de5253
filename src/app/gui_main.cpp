// kelvora: the editor. With a file path and no display it loads the file and prints what it
// loaded, so the command works on a headless machine too.

#include <QApplication>
#include <QScreen>

#include <cstdlib>
#include <iostream>

#include "audio/player.h"
#include "audio/recorder.h"
#include "core/app_state.h"
#include "core/numeric.h"
#include "document/undo_records.h"
#include "fileio/commands.h"
#include "fileio/importer.h"
#include "fileio/properties.h"
#include "platform/console_prompts.h"
#include "platform/folders.h"
#include "platform/gstreamer/gst_decoder.h"
#include "platform/gstreamer/gst_media_layer.h"
#include "platform/portaudio/portaudio_device.h"
#include "platform/qt/qt_prompts.h"
#include "platform/qt/qt_settings.h"
#include "shell/startup.h"
#include "shell/xdg_file_association.h"
#include "ui/look.h"
#include "ui/main_window.h"

namespace {

bool haveDisplay() {
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
         std::getenv("QT_QPA_PLATFORM") != nullptr;
}

std::string joinArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  return line;
}

// Without a display: load the file named and print it.
int printDocument(const std::string& path) {
  using namespace kelvora;
  if (!isSampleKind(fileKindOf(path)) && !fileio::isImportKind(fileKindOf(path))) {
    std::cerr << "kelvora: no display; give a WAV or AIF file to load it without one.\n";
    return 1;
  }
  AppState state;
  platform::ConsolePrompts prompts(std::cerr);
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
  platform::GstDecoder decoder;
  services.decoder = &decoder;
  state.doc.pendingPath = path;
  if (fileio::open(state, services) != fileio::OpenResult::Loaded) return 1;
  std::cout << state.texts.caption << "\n" << fileio::describeDocument(state);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kelvora;
  const std::string commandLine = joinArguments(argc, argv);
  if (!haveDisplay()) return printDocument(shell::commandLinePath(commandLine));

  QApplication app(argc, argv);
  QApplication::setApplicationName("Kelvora");
  ui::applyDarkLook(app);
  AppState state;
  platform::QtPrompts prompts;
  platform::QtEventLoop loop;
  platform::Services services{prompts, loop};
  platform::QtSettings settings;
  shell::XdgFileAssociation association(shell::currentExecutable(), platform::xdgDataHome());

  const auto device = platform::openSoundDevice();
  platform::GstMediaLayer media(platform::mediaOptionsFromEnvironment());
  services.media = &media;
  platform::GstDecoder decoder;
  services.decoder = &decoder;
  audio::Player player(*device, media);
  const auto capture = platform::openCaptureDevice();
  audio::Recorder recorder(*capture, player);
  ui::MainWindow window(state, services, &player);
  window.setHelpFile(platform::locateFolders(shell::currentExecutable()).resources / "help.rtf");
  window.setRecorder(&recorder);
  prompts.setParent(&window);
  loop.beforeYield = [&window] { window.refresh(); };
  window.setCloseHandler([&] { return shell::requestExit(state, services, settings); });
  // Without a window manager nothing acts on the maximise request; the screen's work area is
  // the same size.
  if (const QScreen* screen = window.screen()) window.setGeometry(screen->availableGeometry());
  window.showMaximized();

  // The start-up sound buffer: one second of 16-bit stereo at 44100 Hz. A device that cannot
  // give one is the error a first run reports.
  std::vector<std::string> startupErrors;
  const platform::SoundBufferDesc startBuffer{platform::kPlayBufferFlags, 176400, {}};
  if (auto created = device->createBuffer(startBuffer); !created.result)
    startupErrors.push_back(created.result.error());

  state.playlist.folder = platform::locateFolders(shell::currentExecutable()).data.string();
  // This window's undo records, in a folder of its own that it holds locked while it runs.
  const document::UndoFolder undoFolder(platform::locateFolders(shell::currentExecutable()).data);
  state.undo.folder = undoFolder.path();
  const auto started =
      shell::startUp(state, services, settings, association, commandLine, startupErrors);
  if (started.showPlaylistPanel) window.openPlaylist(started.playlistPath);
  window.redrawScope();
  return app.exec();
}
