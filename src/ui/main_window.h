#pragma once
// The main window `Form1`: the "Oscilloscope", "Control Panel" and "Effects" frames on a canvas
// laid out in twips and scaled to the window, the floating panels over them and the Edit palette.
// It shows the state and forwards control events to the commands; it holds no document state of
// its own.

#include <QMainWindow>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/app_state.h"
#include "generator/settings.h"
#include "mixer/mixer.h"
#include "platform/services.h"
#include "scope/frame.h"
#include "scope/selection.h"
#include "ui/commands.h"
#include "ui/layout.h"
#include "ui/widgets.h"

namespace kelvora::audio {
class Player;
class Recorder;
}  // namespace kelvora::audio

namespace kelvora::ui {

class AmpPanel;
class CipherPanel;
class ControlPanel;
class ConversionPanel;
class EchoPanel;
class EditControlBox;
class EffectsBar;
class FrmAbout;
class FxForm;
class MixerWindow;
class OscilloscopeFrame;
class Panels;
class PlaylistPanel;
class PropForm;
class RecPanel;
class SpectrumForm;
class StretchBox;
class UndoForm;
class WindowPlaces;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // Without a player the transport buttons do nothing.
  MainWindow(AppState& state, platform::Services& services, audio::Player* player = nullptr,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  // The smallest size the window takes, in pixels.
  static constexpr int kMinimumWidth = 700, kMinimumHeight = 500;

  // Shows the state as it stands: caption, labels, the wait panel and the scope.
  void refresh();
  // Redraws the scope from the state, then refreshes.
  void redrawScope();

  // The recorder behind the Record button and the `RecFrame` panel; without one they do nothing.
  void setRecorder(audio::Recorder* recorder);

  // Runs an Edit palette word ("copy", "cut", "pasteinsert", ...) on the marked region without
  // the palette, as a choice made there would, then redraws the scope. Does nothing while the
  // palette waits for its own choice.
  void runEditWord(const std::string& word);
  // Undoes the last undoable action at once, without the undo window, then redraws the scope.
  void undoLast();
  // Applies again the action undone last, at once, then redraws the scope.
  void redoNext();
  // The Undo button: shows the undo window, waits until it is hidden, then undoes if its button
  // was pressed. A click while the window is open only brings it to the front.
  void showUndoWindow();
  // The Extract button: the time stretch, which shows its panel and waits on it. A click while
  // the panel waits only brings it to the front.
  void stretch();

  // Shows a panel by name as its opening button does, hiding the panels that button hides;
  // "FXform" opens the effects window.
  void showPanel(const QString& name);
  FloatingPanel* panel(const QString& name) const;
  // The command-line start with a play list: shows the playlist panel and opens `path` there.
  void openPlaylist(const std::string& path);
  // A file dropped on the window: a play list opens in the playlist panel, a sound file as Open
  // opens the file chosen in its dialog (the save-changes question first). False, doing
  // nothing, for a file of another kind.
  bool openDropped(const std::string& path, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // The surface the layout is drawn on, scaled to the window.
  TwipsCanvas* canvas() const;

  // The Effects bar's Mix button: shows the mixer window and waits until a mix replaces the
  // document (then shows it) or the window is closed. A click while it is open brings it up.
  void showMixer();

  // The Properties window, made on first use and again after its close box destroyed it.
  PropForm* showProperties();

  // The spectrum window (F3, or the scope's menu): shown over this window, analysing the marked
  // region or the visible span.
  SpectrumForm* showSpectrum();
  // The help window, loading the help file each time it is made.
  FrmAbout* showHelp();
  void setHelpFile(std::filesystem::path file) { helpFile_ = std::move(file); }

  // Called when the window is asked to close; returns whether it may. Defaults to the
  // save-changes prompt; start-up code replaces it with the full exit sequence.
  void setCloseHandler(std::function<bool()> handler) { closeHandler_ = std::move(handler); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  Commands commands();
  void showState(bool scopeBoxes);
  void handOff(scope::View view, QPointF twips);
  // A control of the frames or the palette by objectName, for the keys.
  QWidget* control(const char* name) const;

  AppState& state_;
  platform::Services& services_;
  audio::Player* player_;
  scope::ScopeState scope_;
  generator::Fields generatorFields_;
  ScaledArea* area_ = nullptr;
  OscilloscopeFrame* oscilloscope_ = nullptr;
  ControlPanel* controlPanel_ = nullptr;
  EffectsBar* effectsBar_ = nullptr;
  std::unique_ptr<Panels> panels_;
  EditControlBox* editPalette_ = nullptr;
  FxForm* fxForm_ = nullptr;
  RecPanel* recPanel_ = nullptr;
  ConversionPanel* conversionPanel_ = nullptr;
  EchoPanel* echoPanel_ = nullptr;
  AmpPanel* ampPanel_ = nullptr;
  StretchBox* stretchBox_ = nullptr;
  CipherPanel* cipherPanel_ = nullptr;
  PlaylistPanel* playlistPanel_ = nullptr;
  UndoForm* undoForm_ = nullptr;
  SpectrumForm* spectrumForm_ = nullptr;
  std::unique_ptr<mixer::Tracks> mixerTracks_;  // kept for the whole run, across visits
  MixerWindow* mixer_ = nullptr;
  std::function<bool()> closeHandler_;
  QPointer<PropForm> propForm_;
  QPointer<FrmAbout> help_;
  WindowPlaces* places_ = nullptr;
  std::filesystem::path helpFile_;
};

}  // namespace kelvora::ui
