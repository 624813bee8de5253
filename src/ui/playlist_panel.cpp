#include "ui/playlist_panel.h"

#include <QHeaderView>
#include <QTableWidget>

#include "ui/layout.h"

namespace kelvora::ui {

void buildPlaylistPanel(FloatingPanel* panel) {
  QWidget* body = panel->body();
  addLabel(body, "PlaylistName", "Untitled Play List", {0, 0, 5500, 240})
      ->setAlignment(Qt::AlignHCenter);
  // A fixed header row, then one row per track and a spare row.
  auto* grid = new QTableWidget(2, 2, body);
  grid->setObjectName("GridList");
  grid->setToolTip("Double Click to Edit");
  place(grid, {0, 300, 5700, 500});
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  const int columnTwips[] = {500, 5000};
  auto sizeColumns = [grid, columnTwips](double f) {
    for (int c = 0; c < 2; ++c) grid->setColumnWidth(c, toPixels(columnTwips[c], f));
  };
  sizeColumns(pixelsPerTwipOf(grid));
  if (TwipsCanvas* canvas = canvasOf(grid))
    QObject::connect(canvas, &TwipsCanvas::rescaled, grid, sizeColumns);
  grid->setItem(0, 0, new QTableWidgetItem("TR#"));
  grid->setItem(0, 1, new QTableWidgetItem("Track Name"));
  grid->setItem(1, 1, new QTableWidgetItem("1"));
  grid->setCurrentCell(0, 0);
}

}  // namespace kelvora::ui
