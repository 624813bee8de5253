#pragma once
// The cipher panel `Frame6`: Encrypt and Decrypt, each asking for the cipher number in an input
// box and running over the whole document.

#include <QObject>

#include "platform/random.h"
#include "ui/commands.h"
#include "ui/widgets.h"

namespace kelvora::ui {

class CipherPanel : public QObject {
  Q_OBJECT
 public:
  // `random` is the program's generator, shared with Create.
  CipherPanel(FloatingPanel* panel, Commands commands, platform::Random& random);

 private:
  Commands commands_;
  platform::Random& random_;
};

}  // namespace kelvora::ui
