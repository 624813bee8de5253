// Opening a long WAV file, run by `bench/open-bench BUILD`: the time to a ready store (Open with
// no window), the time until the window has painted its scope with the document (on the
// offscreen platform), and the longest the window waited for an update while the file loaded.
// Each figure is the median of the runs; each run opens the file into a fresh window.
//
//   open-bench FILE [RUNS]   prints "ready MS", "painted MS" and "longest-wait MS" lines

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "fileio/commands.h"
#include "platform/qt/qt_prompts.h"
#include "platform/services.h"
#include "support/scripted_prompts.h"
#include "ui/main_window.h"
#include "ui/scope_view.h"

namespace {

using namespace kelvora;
using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Notes when any scope view is painted.
class PaintWatch final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted) {
      painted = true;
      at = Clock::now();
    }
    return QObject::eventFilter(watched, event);
  }
  bool painted = false;
  Clock::time_point at;
};

double openReady(const std::string& path) {
  AppState state;
  platform::ScriptedPrompts prompts;
  platform::NoEventLoop loop;
  platform::Services services{prompts, loop};
  state.doc.pendingPath = path;
  const auto start = Clock::now();
  const fileio::OpenOutcome outcome = fileio::open(state, services);
  const double ms = msBetween(start, Clock::now());
  if (outcome.result != fileio::OpenResult::Loaded) {
    std::fprintf(stderr, "open-bench: %s did not open: %s\n", path.c_str(), outcome.reason.c_str());
    std::exit(1);
  }
  return ms;
}

struct WindowFigures {
  double painted;
  double longestWait;
};

WindowFigures openInWindow(const std::string& path) {
  AppState state;
  platform::ScriptedPrompts prompts;
  platform::QtEventLoop loop;
  platform::Services services{prompts, loop};
  ui::MainWindow window(state, services);
  std::vector<Clock::time_point> served;
  loop.beforeYield = [&window, &served] {
    served.push_back(Clock::now());
    window.refresh();
  };
  window.resize(1600, 1000);
  window.show();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();

  PaintWatch watch;
  for (ui::ScopeView* view : window.findChildren<ui::ScopeView*>())
    view->installEventFilter(&watch);
  const auto start = Clock::now();
  if (!window.openDropped(path)) {
    std::fprintf(stderr, "open-bench: %s is not a sound file\n", path.c_str());
    std::exit(1);
  }
  const auto opened = Clock::now();
  // The paint the open asked for happens when the loop next serves the window.
  watch.painted = false;
  const auto deadline = opened + std::chrono::seconds(10);
  while (!watch.painted && Clock::now() < deadline)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  if (!watch.painted || state.doc.audioBytes == 0) {
    std::fprintf(stderr, "open-bench: the scope was not painted with %s\n", path.c_str());
    std::exit(1);
  }
  double longest = 0;
  Clock::time_point last = start;
  for (const Clock::time_point t : served) {
    if (t > opened) break;
    longest = std::max(longest, msBetween(last, t));
    last = t;
  }
  longest = std::max(longest, msBetween(last, opened));
  return {msBetween(start, watch.at), longest};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: open-bench FILE [RUNS]\n");
    return 2;
  }
  const std::string path = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  openReady(path);  // not counted: brings everything the open touches into memory
  std::vector<double> ready, painted, waits;
  for (int i = 0; i < runs; ++i) {
    ready.push_back(openReady(path));
    const WindowFigures w = openInWindow(path);
    painted.push_back(w.painted);
    waits.push_back(w.longestWait);
  }
  std::printf("ready %.1f\npainted %.1f\nlongest-wait %.1f\n", median(ready), median(painted),
              *std::max_element(waits.begin(), waits.end()));
  return 0;
}
