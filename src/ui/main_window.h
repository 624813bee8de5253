#pragma once
// The main window `Form1`: the "Oscilloscope", "Control Panel" and "Effects" frames, the floating
// panels over them and the wait panel. It shows the state and forwards control events to the
// commands; it holds no document state of its own.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMap>
#include <QTimer>
#include <functional>

#include "core/app_state.h"
#include "generator/settings.h"
#include "platform/random.h"
#include "platform/services.h"
#include "scope/frame.h"
#include "ui/widgets.h"

namespace kelvora::ui {

class ScopeView;
}  // namespace kelvora::ui
namespace kelvora::audio {
class Player;
}  // namespace kelvora::audio
namespace kelvora::ui {

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // Without a player the transport buttons do nothing.
  MainWindow(AppState& state, platform::Services& services, audio::Player* player = nullptr,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  // Shows the state as it stands: caption, labels, the wait panel and the scope.
  void refresh();
  // Redraws the scope from the state, then refreshes.
  void redrawScope();

  // Shows a panel by name as its opening button does, hiding the panels that button hides.
  void showPanel(const QString& name);
  FloatingPanel* panel(const QString& name) const { return panels_.value(name); }

  // Called when the window is asked to close; returns whether it may. Defaults to the
  // save-changes prompt; start-up code replaces it with the full exit sequence.
  void setCloseHandler(std::function<bool()> handler) { closeHandler_ = std::move(handler); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildOscilloscope(QWidget* frame);
  void buildControlPanel(QWidget* frame);
  void buildEffectsBar(QWidget* frame);
  void buildPanels(QWidget* central);
  PictureButton* pictureButton(QWidget* parent, const char* name, const char* icon, const char* tip,
                               QRect geometry);
  QLabel* label(QWidget* parent, const char* name, const QString& text, QRect geometry);
  // Runs a command that may change samples, format or view, then redraws the scope.
  void runCommand(const std::function<void()>& command);
  // Runs a scope command (it redraws itself), then shows the result.
  void runScopeCommand(const std::function<void()>& command);
  void paintScope();
  void connectScopeControls(QWidget* frame);
  void handOff(int view, QPointF twips);
  void connectPlayer(QWidget* playerFrame);
  // Starts, restarts or stops Timer1 as the player asks.
  void syncTimer();
  // Stops playback as the Stop button does, before a command replaces or writes the document.
  void stopPlayback();
  void buildNotePanel(FloatingPanel* panel);
  void connectGenerator(QWidget* generatorFrame);
  // The generator's controls as the generator reads them.
  generator::Settings generatorSettings() const;
  // Frame1 pixels to twips, by the frame's actual size.
  double frameTwipsX(QWidget* child, QPointF local) const;

  AppState& state_;
  platform::Services& services_;
  audio::Player* player_;
  QTimer* timer1_ = nullptr;
  QLabel* nnow_ = nullptr;
  scope::ScopeState scope_;
  generator::Fields generatorFields_;
  platform::Random random_;
  // The texts last put into boxes the user may also type into; a box is only updated when the
  // state's text changes, so typing survives a redraw.
  std::string shownSampRate_, shownDuration_;
  QWidget* oscilloscope_ = nullptr;
  QWidget* viewSlider_ = nullptr;
  QWidget* editPalette_ = nullptr;
  std::function<bool()> closeHandler_;
  QMap<QString, FloatingPanel*> panels_;
  ScopeView* leftView_ = nullptr;
  ScopeView* rightView_ = nullptr;
  QFrame* waitPanel_ = nullptr;
  QLabel* total_ = nullptr;
  QLabel* channels_ = nullptr;
  QLabel* bitRate_ = nullptr;
  QComboBox* sampRate_ = nullptr;
  QLineEdit* duration_ = nullptr;
  PictureButton* prev_ = nullptr;
  PictureButton* next_ = nullptr;
  QCheckBox* autoTrack_ = nullptr;
};

}  // namespace kelvora::ui
