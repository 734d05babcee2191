#pragma once

#include <QList>

// The reminder settings, in the desktop client's settings file (~/.config/varo/varo.conf,
// group "reminder"), shared by varo and varo-cli.
class ReminderSettings {
 public:
  static constexpr int kDefaultWithinDays = 30;
  // reminder/withinDays: how many days before notAfter a certificate counts as due.
  static int withinDays();
  // reminder/thresholds: the days before notAfter that each get one notification, largest
  // first; 30, 14, 7, 3 and 1 by default.
  static QList<int> thresholds();
};
