#pragma once
// The program's one look: a dark palette on the Fusion style for the whole application, so
// message boxes, file dialogs and every window match the dark main window.

class QApplication;

namespace kelvora::ui {

void applyDarkLook(QApplication& app);

}  // namespace kelvora::ui
