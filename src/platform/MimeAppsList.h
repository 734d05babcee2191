#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The user's and the system's default applications (mimeapps.list files).
class MimeAppsList {
 public:
  // The files in the order they are consulted: the config folders, then the (deprecated)
  // data folders; desktop-specific files before the general one in each folder.
  static QStringList files();
  // The desktop file ID of the default application for a MIME type ("x-scheme-handler/https"):
  // the first listed ID that is installed and launchable, in the first file that has one.
  static std::optional<QString> defaultApplication(const QString &mimeType);
};
