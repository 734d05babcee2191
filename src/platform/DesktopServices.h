#pragma once

#include <QString>

// The desktop's default applications (Linux: xdg-open). Nothing here waits for the opened
// application, and no shell is involved.
class DesktopServices {
 public:
  // Opens a local file or an address with the application registered for it. False when the
  // request could not be handed to the desktop.
  static bool openWithDefaultApplication(const QString &pathOrUrl);
  // Opens the folder that holds the file.
  static bool openContainingFolder(const QString &filePath);
};
