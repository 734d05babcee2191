#pragma once

#include <QString>

class SystemLog;

// The desktop's default applications (Linux: xdg-open). Nothing here waits for the opened
// application, and no shell is involved.
class DesktopServices {
 public:
  // Opens a local file or an address with the application registered for it. False when the
  // request could not be handed to the desktop (which is logged).
  static bool openWithDefaultApplication(const SystemLog &log, const QString &pathOrUrl);
  // Opens the folder that holds the file.
  static bool openContainingFolder(const SystemLog &log, const QString &filePath);
};
