#pragma once
// The "Play List" panel `Playlistframe`: the list's name and the track grid `GridList`.

#include "ui/widgets.h"

namespace kelvora::ui {

void buildPlaylistPanel(FloatingPanel* panel);

}  // namespace kelvora::ui
