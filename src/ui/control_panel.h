#pragma once
// The "Control Panel" frame `Frame4`: the "Function Generator" section, the "Player/Recorder"
// section with the file and transport buttons, `Timer1`, play volume and balance, and the two
// volume launchers. Its controls run the file, generator and playback commands and open the
// desktop's volume controls.

#include <QGroupBox>

#include "generator/settings.h"
#include "platform/peaks.h"
#include "platform/random.h"
#include "ui/commands.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace kelvora::audio {
class Player;
class Recorder;
}  // namespace kelvora::audio

namespace kelvora::ui {

class LevelMeter;
class PictureButton;

class ControlPanel : public QGroupBox {
  Q_OBJECT
 public:
  // Without a player the transport buttons do nothing. `fields` are the generator's, shared with
  // the note panel.
  ControlPanel(Commands commands, audio::Player* player, generator::Fields& fields,
               QWidget* parent);

  // Shows the state's texts and the player's "Timer" text.
  void showState(const AppState& state);
  // Stops playback as the Stop button does.
  void stopPlayback();
  // Open for editing: Open with any file imported into the store, MP3 and WMA included; a `path`
  // stands for the one chosen in its dialog.
  void openForEditing(const std::string& path = {});
  // Open as the OpenFile button runs it; a `path` stands for the one chosen in its dialog.
  void openDocument(const std::string& path = {});
  // From here Timer1 runs the recorder's tick and the Recorder button asks for the recorder panel.
  void setRecorder(audio::Recorder* recorder);
  // Starts, restarts or stops Timer1 as the player asks; Play and Record light up while they
  // sound and the level meters follow.
  void syncTimer();
  // The program's one pseudo-random generator: Create's noise and the waveform cipher draw from it.
  platform::Random& random() { return random_; }
  // The generator's controls as the generator reads them.
  generator::Settings generatorSettings() const;

 signals:
  // The document was replaced or play was stopped: the play position is back at the start.
  void playPositionReset();
  // Record was pressed: the recorder panel is to be shown.
  void recordRequested();

 private:
  void buildGenerator();
  void buildPlayer();
  void connectGenerator();
  void connectFileButtons();
  void connectPlayer();
  // Timer1's interval: the recorder's tick once there is a recorder (it runs the player's when not
  // recording), else the player's; then the timer and the window follow what it changed. The one
  // place the window drives play and record from.
  void tick();
  // Lights Play, PlayLoop and Recorder by what sounds, and runs the meters while anything does.
  void syncActivity();
  // The meters' look at the tap of what sounds: the player's output, or the input while recording.
  void readMeters();
  // The peaks since the last look of what is heard: the recording's input while recording, the
  // media layer's sound for an MP3, WMA or CD, else the sound device's.
  platform::Peaks takePeaks();

  Commands commands_;
  audio::Player* player_;
  audio::Recorder* recorder_ = nullptr;
  generator::Fields& fields_;
  platform::Random random_;
  QTimer* timer1_ = nullptr;
  QLabel* nnow_ = nullptr;
  QLabel* total_ = nullptr;
  QComboBox* sampRate_ = nullptr;
  QLineEdit* duration_ = nullptr;
  PictureButton* prev_ = nullptr;
  PictureButton* next_ = nullptr;
  QCheckBox* autoTrack_ = nullptr;
  LevelMeter* meter_ = nullptr;
  QTimer* meterTimer_ = nullptr;
  // The texts last put into boxes the user may also type into; a box is only updated when the
  // state's text changes, so typing survives a redraw.
  std::string shownSampRate_, shownDuration_;
};

}  // namespace kelvora::ui
