#include "ui/main_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "fileio/commands.h"

namespace kelvora::ui {

namespace {
QPushButton* button(QWidget* parent, const char* name, const char* text, const char* tip) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  b->setToolTip(QString::fromUtf8(tip));
  return b;
}
}  // namespace

MainWindow::MainWindow(AppState& state, platform::Services& services, QWidget* parent)
    : QMainWindow(parent), state_(state), services_(services) {
  setObjectName("Form1");
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  auto* buttons = new QHBoxLayout;
  auto* open = button(central, "Open", "Open", "Load WAV,AIF,MP3,or CD file");
  auto* save = button(central, "SaveWav", "Save", "Save Waveform To Disk");
  auto* eraser = button(central, "Eraser", "Erase",
                        "Erase current Waveform. Caution this will delete everything!");
  buttons->addWidget(open);
  buttons->addWidget(save);
  buttons->addWidget(eraser);
  buttons->addStretch();
  summary_ = new QLabel(central);
  summary_->setObjectName("Summary");
  summary_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  layout->addLayout(buttons);
  layout->addWidget(summary_, 1);
  setCentralWidget(central);

  connect(open, &QPushButton::clicked, this, [this] {
    fileio::open(state_, services_);
    refresh();
  });
  connect(save, &QPushButton::clicked, this, [this] {
    fileio::save(state_, services_);
    refresh();
  });
  connect(eraser, &QPushButton::clicked, this, [this] {
    erase(state_.doc);
    refresh();
  });
  refresh();
}

void MainWindow::refresh() {
  const Document& doc = state_.doc;
  setWindowTitle(QString::fromStdString(state_.texts.caption));
  summary_->setText(QString::fromStdString(
      state_.texts.channels + "  " + state_.texts.bitRate + "  " + state_.texts.sampRate +
      " Hz\nTotal Time " + state_.texts.total + "\n\nArtist: " + doc.tagArtist +
      "\nTitle: " + doc.tagTitle + "\nAlbum: " + doc.tagAlbum + "\nGenre: " + doc.tagGenre));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  fileio::saveChangesPrompt(state_, services_);
  if (state_.doc.closeCancelled) {
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace kelvora::ui
