#include "ui/UserInterfaceUtility.h"

#include <QAbstractButton>
#include <QPalette>

void UserInterfaceUtility::setBtnTitle(QAbstractButton *button,
                                       const std::optional<QColor> &color) {
  if (!button || !color) return;
  QPalette palette = button->palette();
  // Disabled titles keep the style's own colour so that they stay readable on a plain button.
  for (const auto group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::ButtonText, *color);
    palette.setColor(group, QPalette::WindowText, *color);
  }
  button->setPalette(palette);
}
