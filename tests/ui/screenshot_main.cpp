// kelvora-screenshot FILE OUTDIR: opens FILE in the main window, marks a region on the left view
// with the mouse as a user would, and saves pictures of the window at the design size and at
// 700 x 500 (its minimum) and 1600 x 1000 (the layout scaled to fill it), the Edit palette open
// over the marked region, the echo and conversion panels, the play list panel with three tracks
// and its edit frame, and the spectrum window over a sweep, for reviews and the README.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <iostream>

#include "core/app_state.h"
#include "fileio/commands.h"
#include "generator/create.h"
#include "platform/qt/qt_prompts.h"
#include "ui/layout.h"
#include "ui/look.h"
#include "ui/main_window.h"
#include "ui/scope_view.h"
#include "ui/spectrum_form.h"

int main(int argc, char** argv) {
  using namespace kelvora;
  QApplication app(argc, argv);
  if (argc != 3) {
    std::cerr << "usage: kelvora-screenshot FILE OUTDIR\n";
    return 2;
  }
  ui::applyDarkLook(app);
  AppState state;
  platform::QtPrompts prompts;
  platform::QtEventLoop loop;
  platform::Services services{prompts, loop};
  ui::MainWindow window(state, services);
  loop.beforeYield = [&window] { window.refresh(); };
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;

  state.doc.pendingPath = argv[1];
  if (fileio::open(state, services) != fileio::OpenResult::Loaded) return 1;
  window.redrawScope();
  const QDir out(argv[2]);
  auto savePicture = [&](const QPixmap& picture, const QString& name) {
    const bool ok = picture.save(out.filePath(name));
    std::cout << out.filePath(name).toStdString() << (ok ? "" : " (failed)") << "\n";
    return ok;
  };
  auto save = [&](const QString& name) {
    QApplication::processEvents();
    return savePicture(window.grab(), name);
  };
  const QSize sizes[] = {{ui::px(ui::kDesignWidthTwips), ui::px(ui::kDesignHeightTwips)},
                         {ui::MainWindow::kMinimumWidth, ui::MainWindow::kMinimumHeight},
                         {1600, 1000}};
  bool ok = true;
  for (const QSize& size : sizes) {
    // The design size keeps the plain names the README shows.
    const QString suffix =
        size == sizes[0] ? QString() : QString("-%1x%2").arg(size.width()).arg(size.height());
    window.resize(size);
    QApplication::processEvents();
    if (state.sel.lBoxVisible) {  // a press on a marked view clears the marking
      auto* view = window.findChild<ui::ScopeView*>("Frame2");
      QTest::mousePress(view, Qt::LeftButton, {}, QPoint(1, 1));
      QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(1, 1));
    }
    ok = save("window" + suffix + ".png") && ok;

    // Mark the second quarter of the view on both channels (a press in the lower half).
    auto* view = window.findChild<ui::ScopeView*>("Frame2");
    const QPoint from(view->width() / 4, view->height() * 3 / 4);
    const QPoint to(view->width() / 2, view->height() * 3 / 4);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    for (int x = from.x(); x <= to.x(); x += 8) {
      QMouseEvent move(QEvent::MouseMove, QPointF(x, from.y()),
                       view->mapToGlobal(QPointF(x, from.y())), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
      QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    window.refresh();
    ok = save("marked" + suffix + ".png") && ok;
  }
  // A right press on the marked region opens the Edit palette, a window of its own: it is drawn
  // into the main window's picture where it floats, then closed, which chooses nothing.
  auto* palette = window.findChild<QWidget*>("EditControlBox");
  QTimer::singleShot(0, [&] {
    QApplication::processEvents();
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    painter.drawPixmap(window.mapFromGlobal(palette->mapToGlobal(QPoint(0, 0))), palette->grab());
    painter.end();
    ok = savePicture(picture, "palette-1600x1000.png") && ok;
    palette->close();
  });
  auto* view = window.findChild<ui::ScopeView*>("Frame2");
  QTest::mousePress(view, Qt::RightButton, {}, QPoint(view->width() / 4, view->height() * 3 / 4));

  // The undo window, opened by the Undo button and closed again.
  auto* undoForm = window.findChild<QWidget*>("UndoForm");
  QTimer::singleShot(0, [&] {
    QApplication::processEvents();
    ok = savePicture(undoForm->grab(), "undo.png") && ok;
    undoForm->close();
  });
  auto* undo = window.findChild<QWidget*>("Undo");
  QTest::mousePress(undo, Qt::LeftButton);
  QTest::mouseRelease(undo, Qt::LeftButton);

  // The mixer window, opened by the Mix button and closed again.
  auto* mixer = window.findChild<QWidget*>("Mixer");
  QTimer::singleShot(0, [&] {
    QApplication::processEvents();
    ok = savePicture(mixer->grab(), "mixer.png") && ok;
    mixer->close();
  });
  auto* mix = window.findChild<QWidget*>("Mix");
  QTest::mousePress(mix, Qt::LeftButton);
  QTest::mouseRelease(mix, Qt::LeftButton);

  // A floating panel over the scaled window, to show the panels' own controls.
  window.showPanel("Music");
  ok = save("panel-1600x1000.png") && ok;
  window.panel("Music")->hide();
  window.showPanel("EchoWin");
  ok = save("echo-1600x1000.png") && ok;
  window.showPanel("ConversionFrame");
  ok = save("conversion-1600x1000.png") && ok;
  window.showPanel("AmpWin");
  ok = save("amplitude-1600x1000.png") && ok;
  window.panel("AmpWin")->hide();
  // The play list panel with three tracks read from a list file, its edit frame open as a double
  // click on the grid opens it.
  const QString list = out.filePath("three.plf");
  QFile listFile(list);
  if (listFile.open(QIODevice::WriteOnly)) {
    for (const char* track : {"/home/user/Music/first light.wav", "/home/user/Music/tide.aif",
                              "/home/user/Music/long road home.mp3"})
      listFile.write(QByteArray(track) + "\r\n");
    listFile.close();
  }
  window.openPlaylist(list.toStdString());
  QFile::remove(list);
  auto* grid = window.findChild<QTableWidget*>("GridList");
  const QRect cell = grid->visualRect(grid->model()->index(2, 1));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  ok = save("playlist-1600x1000.png") && ok;
  // A message box, to show that dialogs share the window's dark look.
  QMessageBox box(QMessageBox::Warning, "Kelvora", "Invalid settings", QMessageBox::Ok, &window);
  box.show();
  QApplication::processEvents();
  const bool boxSaved = box.grab().save(out.filePath("message.png"));
  std::cout << out.filePath("message.png").toStdString() << (boxSaved ? "" : " (failed)") << "\n";
  box.close();

  // The spectrum window over a sweep the generator makes: 100 Hz to 10 kHz on the left, 10 kHz
  // down to 1 kHz on the right, so the waterfall shows both.
  generator::Settings sweep;
  sweep.formatBox[0] = sweep.formatBox[1] = "SWEEP";
  sweep.freqDisplay = {"100", "10000", "10000", "1000"};
  sweep.duration = "4";
  generator::Fields fields;
  platform::Random random;
  state.doc.modified = false;
  if (state.sel.lBoxVisible) {  // nothing marked: the window shows the whole sweep
    auto* left = window.findChild<ui::ScopeView*>("Frame2");
    QTest::mousePress(left, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(left, Qt::LeftButton, {}, QPoint(1, 1));
  }
  if (generator::create(state, services, sweep, fields, random) != generator::CreateResult::Created)
    return 1;
  window.redrawScope();
  QWidget* spectrum = window.showSpectrum();
  QApplication::processEvents();
  ok = savePicture(spectrum->grab(), "spectrum.png") && ok;
  return ok && boxSaved ? 0 : 1;
}
