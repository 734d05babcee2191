#pragma once

#include <QColor>
#include <optional>

class QAbstractButton;

// Small helpers for the main window's controls.
class UserInterfaceUtility {
 public:
  // Recolours the button's title; nothing happens when either argument is missing.
  static void setBtnTitle(QAbstractButton *button, const std::optional<QColor> &color);
};
