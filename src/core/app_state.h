#pragma once
// The process-wide state every command reads and writes: the document, the scope's view, the
// selection, the copy buffer, the undo state, the playback fields and the texts the main window
// shows. One object, created by the entry point and handed to each command.

#include <cstdint>
#include <string>
#include <vector>

#include "core/conversion_state.h"
#include "core/document.h"
#include "core/effects_state.h"

namespace kelvora {

struct ViewState {
  std::int64_t viewStart = 0;  // word at the left edge, kept even
  std::int64_t spanMs = 1000;  // visible milliseconds
  int vScale = 30;             // sample value per twip; the scale buttons keep it within 1..30
  float viewStartMs = 0;       // time of `viewStart`, set by the scope redraw and by playback
  bool autoTrack = true;       // "Auto Track": playback keeps the play position in view
};

struct Selection {
  bool lBoxVisible = false;  // a visible box marks its channel
  bool rBoxVisible = false;
  // Geometry of LBox and RBox in twips within a scope view; the two boxes always share it, and a
  // hidden box keeps it (a hand-off with no box visible still reads it).
  double boxLeft = 0;
  double boxWidth = 0;
  std::int64_t selStart = 0;   // word index
  std::int64_t selLength = 0;  // words
  std::string buffStartTime;   // BuffStartTime, "Buffer Start Time (MN:SEC.MS)"
  std::string bufftime;        // Bufftime, "Buffer Size (MN:SEC.MS)"
  // The Edit palette's word for the edit engine ("cut", "quit", ...), or the mixer's "mixed";
  // empty while the palette waits.
  std::string editCommand;
  bool paletteWaiting = false;  // a hand-off shows the palette and waits for its word

  // A document replaced the one the marks were made on: no box shows and the buffer labels
  // are empty again.
  void clearMarks() {
    lBoxVisible = rBoxVisible = false;
    buffStartTime.clear();
    bufftime.clear();
  }
};

// The layout of the copy buffer's elements, set by the edit engine's copy and cut. A paste reads
// the buffer by it, so it pastes only what was copied.
enum class CopyTag {
  None,
  Stereo16,  // "16S": the store's words, channels interleaved
  Mono16,    // "16M": the samples of one channel, one per element
  Stereo8,   // "8S": whole frames, one word each
  Mono8,     // "8M": the samples of one channel, one per element (an 8-bit sample as 0..255)
};
// Mono16 and Mono8 hold one channel whether it came from a mono document or one channel of a
// stereo one.
struct CopyBuffer {
  std::vector<std::int16_t> words;
  CopyTag copyTag = CopyTag::None;
  std::int64_t copyLength = 0;  // unit by tag

  void empty() {
    words.assign(2, 0);
    copyLength = 0;
  }
};

// One step of the undo history: the label of the command it takes back ("Undo Cut") and the
// record in the history's folder that holds what it needs.
struct UndoStep {
  std::string label;
  std::string record;       // file name within `UndoState::folder`
  std::uint64_t bytes = 0;  // the record's size on disk
};

struct UndoState {
  bool undoEnabled = false;
  bool enableUndoChecked = true;  // the "Enable Undo" check box of the undo window, ticked at first
  std::string undoLabel = "Can't Undo";          // the step Undo takes back next
  std::string redoLabel = "Can't Redo";          // the step Redo applies again next
  std::string undoTooltip = "Undo Last Action";  // tooltip of the Undo button
  // "undo" or "redo" once the undo window's button was pressed during a visit, else empty.
  std::string undoRequest;
  std::vector<UndoStep> undoSteps;  // oldest first: the last is undone next
  std::vector<UndoStep> redoSteps;  // the last is redone next
  std::string folder;               // where records go; empty when there is no place to write one
  std::uint64_t limitBytes = 0;     // the records' total size at most; 0 until set
  std::uint64_t nextRecord = 1;     // the number in the next record's name
  bool snapshotOpen = false;        // a change runs inside a snapshot taken for it
  bool failureReported = false;     // the user has been told that records cannot be written
};

struct PlaylistState {
  std::string playlistName = "untitled";
  bool playlistChanged = false;
  std::vector<std::string> tracks;  // the grid's rows 1..n, one path each
  int currentRow = 0;               // the grid's current row (0 is the header)
  // The row playing while the list plays, 0 otherwise. Kept apart from `trackNumber`, which
  // opening a CD entry sets to the disc's track.
  int playingRow = 0;
  bool startEnabled = true;       // "Start Playing"; "Stop Playing" is enabled when it is not
  bool editFrameVisible = false;  // PlayEditFrame
  bool scrollBar = false;         // the grid's vertical scroll bar
  std::string folder;             // where lists are saved and the open dialog starts
};

// The playback fields: what the player, the window and the other commands (the recorder, the CD
// player, the playlist, the scope's zoom) read and write. The player alone keeps the sound
// buffers and where they stand.
struct Playback {
  bool paused = false;
  std::int64_t playTicks = 0;   // position-timer ticks of 200 ms
  std::int64_t driftCount = 0;  // timer events; every 70th adds one more tick
  std::int64_t switchTick = 0;  // the tick from which the second sound buffer plays
  double cursorX = 0;           // both ScopeCursor lines, twips across a scope view
  double volume = 100;          // Play Volume, HSlider11(2): 0..100
  double balance = 0;           // PanSlider1: -100 (left)..100 (right)
  bool timerOn = false;         // Timer1 runs; the window starts and stops it to match
  int timerIntervalMs = 200;    // Timer1's interval
  bool recording = false;       // set by the recorder while it captures
  int trackNumber = 1;          // the CD track or playlist entry
  int trackCount = 0;
  bool playlistActive = false;  // the playlist plays a track; Stop clears it
};

// Texts of main-window controls that commands set; the window shows them as they stand.
struct WindowTexts {
  std::string caption = "Kelvora";
  // Total and NNow show m:ss from the start, as they do once a length or a position is known.
  std::string total = "0:00";       // Total
  std::string channels = "Stereo";  // Channels
  std::string bitRate = "16 BIT";   // BitRate
  std::string convChannel = "Convert stereo to mono";
  std::string convBits = "Convert 16 bit to 8 bit";  // ConvBitLabel
  std::string sampRate = "44100";                    // SampRate
  std::string duration = "10";                       // Duration, "Length (Seconds)"
  std::string prevTip0 = "Play Previous Track";      // Prev(0)
  std::string prevTip1 = "Play Previous Track";      // Prev(1)
  std::string nextTip = "Play Next Track";           // NextBut(0) and NextBut(1)
  std::string nnow = "0:00";                         // NNow, the play position
  std::string copySize = "0:00";                     // CopySize, "CopyBuffer (MN:SEC.MS)"
};

struct AppState {
  Document doc;
  ViewState view;
  Selection sel;
  CopyBuffer copy;
  UndoState undo;
  Playback playback;
  PlaylistState playlist;
  WindowTexts texts;
  EffectsState effects;           // the effects window (FXform)
  ConversionPanel conversion;     // ConversionFrame
  EchoSettings echo;              // EchoWin
  bool waitPanelVisible = false;  // "One moment please..." / "Working..."
  int fileDialogFilterIndex = 1;  // the one file dialog keeps its filter index between uses
  int mp3Quality = 2;  // LAME's VBR quality of an MP3 save: V2 unless kelvora-cli sets it
  // The files opened last, newest first (at most kRecentFiles); Open's dialog offers them.
  std::vector<std::string> recentFiles;
};

inline constexpr std::size_t kRecentFiles = 10;

// Puts `path` first among the recent files, once, keeping the newest kRecentFiles.
void rememberOpened(AppState& state, const std::string& path);

// The Eraser button: empties the samples (erase) and the length follows, so Total shows 0:00 and
// a Save writes a file of the old format without samples. The caller stops play first.
void eraseWaveform(AppState& state);
// Length display: truncates `lengthSeconds` to whole seconds and shows it as m:ss in Total.
void showLength(AppState& state);
// Format display after a load: channel and bit labels, rate and length boxes.
void showFormat(AppState& state);
// `lengthSeconds` rounded to 2 decimals, as the "Length (Seconds)" box shows it.
std::string durationText(float lengthSeconds);
// The main window's caption: the caption commands set, with one "*" while the document is
// modified.
std::string windowCaption(const AppState& state);
// The view reset: the whole document in view from its first word.
void resetView(AppState& state);

}  // namespace kelvora
