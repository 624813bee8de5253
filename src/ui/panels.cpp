/*
 * Creates every floating panel from one table of names and places and keeps them in a map keyed by
 * panel name. Some panels are then moved to start positions that differ from their table places.
 * show hides the panels listed against the one being opened, then shows, raises and focuses it.
 */
#include "ui/panels.h"

#include <QStringList>

namespace kelvora::ui {

namespace {

struct PanelRow {
  FloatingPanel::Names names;
  TwipsRect place;
};

const PanelRow kPanels[] = {
    {{"AmpWin", "Adjust Amplitude", "CloseAmp", "CancelAmp", "Image2"}, {360, 3960, 6015, 3495}},
    {{"EchoWin", "Echo F/X", "Closeecho", "CancEcho", "Image1"}, {600, 720, 6135, 3495}},
    {{"ConversionFrame", "Conversion", "Command4", "Command7", "Image4"}, {4680, 0, 6015, 3495}},
    {{"StretchBox", "Stretch Waveform Time", "Command15", "Command16", "Image11"},
     {5400, 2880, 4095, 3015}},
    {{"Frame6", "Encrypt or Decrypt a Waveform", "Command18", "Command20", "Image10"},
     {6840, 4200, 6855, 3735}},
    {{"Music", "Music Notes", "Command6", "Command2", "Image8"}, {7800, 3000, 6975, 3975}},
    {{"RecFrame", "Record", "Command5", "CancelRec", "Image3"}, {3360, 0, 6015, 3495}},
    {{"Playlistframe", "Play List", "Command8", "Command10", "Image9"}, {5160, 240, 6975, 3735}},
};

// Where start-up puts the panels it positions, away from their layout places.
struct StartPlace {
  const char* panel;
  int left, top;
};
// Music starts at 2280, 720; the other five listed all go to the same spot at 360, 6120, where
// they overlap.
const StartPlace kStartPlaces[] = {
    {"Music", 2280, 720},   {"ConversionFrame", 360, 6120}, {"AmpWin", 360, 6120},
    {"EchoWin", 360, 6120}, {"RecFrame", 360, 6120},        {"Playlistframe", 360, 6120},
};

}  // namespace

Panels::Panels(QWidget* canvas) {
  for (const PanelRow& p : kPanels)
    panels_.insert(p.names.panel, new FloatingPanel(p.names, p.place, canvas));
  for (const StartPlace& s : kStartPlaces) panels_[s.panel]->moveTo(s.left, s.top);
}

void Panels::show(const QString& name) {
  // The amplitude, echo, record and conversion panels hide one another, and Music hides all four.
  // A name missing from this map hides nothing, because value returns an empty list.
  static const QMap<QString, QStringList> hides = {
      {"AmpWin", {"EchoWin", "RecFrame", "ConversionFrame"}},
      {"EchoWin", {"AmpWin", "RecFrame", "ConversionFrame"}},
      {"ConversionFrame", {"AmpWin", "EchoWin", "RecFrame"}},
      {"Music", {"AmpWin", "EchoWin", "RecFrame", "ConversionFrame"}},
  };
  for (const QString& other : hides.value(name)) panels_[other]->hide();
  // An unknown name gives null from value, so nothing is shown.
  if (FloatingPanel* p = panels_.value(name)) {
    p->show();
    p->raise();
    p->setFocus();
  }
}

}  // namespace kelvora::ui
