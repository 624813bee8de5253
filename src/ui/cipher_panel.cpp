/*
 * Builds the cipher panel: a wrapped text label and Encrypt and Decrypt buttons, each of which
 * runs its dsp command through commands_.run so the scope is redrawn afterwards. Both commands get
 * the same shared generator.
 */
#include "ui/cipher_panel.h"

#include <QLabel>
#include <QPushButton>

#include "dsp/cipher.h"
#include "ui/layout.h"

namespace kelvora::ui {

namespace {

const Placement kText = {"CipherText", {120, 80, 6300, 1300}};
const Placement kEncrypt = {"Encrypt", {120, 1700, 1500, 375}};
const Placement kDecrypt = {"Decrypt", {1800, 1700, 1500, 375}};

}  // namespace

CipherPanel::CipherPanel(FloatingPanel* panel, Commands commands, platform::Random& random)
    : QObject(panel), commands_(std::move(commands)), random_(random) {
  QWidget* body = panel->body();
  QLabel* text = addLabel(
      body, kText.name,
      "Encyption scrambles the waveform using a cipher you choose. Makes the waveform sound like "
      "static. To decrypt the waveform, enter the same cipher used to encypt it.",
      kText.rect);
  text->setWordWrap(true);
  connect(addButton(body, kEncrypt.name, "Encrypt", kEncrypt.rect), &QPushButton::clicked, this,
          [this] {
            // The command runs inside commands_.run, which redraws the scope once it returns.
            commands_.run([this] { dsp::encrypt(commands_.state, commands_.services, random_); });
          });
  connect(addButton(body, kDecrypt.name, "Decrypt", kDecrypt.rect), &QPushButton::clicked, this,
          [this] {
            commands_.run([this] { dsp::decrypt(commands_.state, commands_.services, random_); });
          });
}

}  // namespace kelvora::ui
