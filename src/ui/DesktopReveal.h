#pragma once

#include <QString>

// Shows a file selected in the desktop's file manager (org.freedesktop.FileManager1 over the
// session bus); where no file manager answers, its folder is opened instead.
class DesktopReveal {
 public:
  static void reveal(const QString &filePath);
};
