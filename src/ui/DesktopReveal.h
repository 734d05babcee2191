#pragma once

#include <QString>

class SystemLog;

// Shows a file selected in the desktop's file manager (org.freedesktop.FileManager1 over the
// session bus); where no file manager answers, its folder is opened instead. The log must
// outlive the answer, which may come later.
class DesktopReveal {
 public:
  static void reveal(const SystemLog &log, const QString &filePath);
};
