/*
 * Makes the whole application dark: the Fusion style when it can be created, then one palette set
 * on the QApplication, so every widget without a palette of its own takes these colours.
 */
#include "ui/look.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace kelvora::ui {

void applyDarkLook(QApplication& app) {
  // Fusion draws from the palette alone; a desktop theme's style might keep light parts.
  if (QStyle* fusion = QStyleFactory::create("Fusion")) QApplication::setStyle(fusion);
  const QColor text(0xc8, 0xd4, 0xe0);
  const QColor window(0x1b, 0x24, 0x2e);
  const QColor base(0x10, 0x17, 0x1e);
  const QColor button(0x2a, 0x36, 0x44);
  const QColor muted(0x6c, 0x7a, 0x88);
  // Roles not set below keep the values of a default-constructed QPalette.
  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, button);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, muted);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Light, QColor(0x3c, 0x4a, 0x58));
  p.setColor(QPalette::Midlight, QColor(0x33, 0x40, 0x4e));
  p.setColor(QPalette::Mid, QColor(0x22, 0x2c, 0x38));
  p.setColor(QPalette::Dark, QColor(0x0c, 0x12, 0x18));
  p.setColor(QPalette::Shadow, Qt::black);
  p.setColor(QPalette::Highlight, QColor(0x38, 0x58, 0x88));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(0x4c, 0xff, 0x8a));
  // Only the disabled texts differ between states. These calls must follow the ones above, since
  // setColor without a group sets every group and would overwrite them.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, muted);
  app.setPalette(p);
}

}  // namespace kelvora::ui
