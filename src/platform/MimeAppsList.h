#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The user's and the system's default applications, as the desktop decides them: the
// mimeapps.list files, then each data folder's defaults.list and mimeinfo.cache.
class MimeAppsList {
 public:
  // The mimeapps.list files in the order they are consulted: the config folders, then the
  // (deprecated) data folders' applications/; desktop-specific files before the general one in
  // each folder.
  static QStringList files();
  // The desktop file ID of the default application for a MIME type ("x-scheme-handler/https"):
  // the first installed, launchable ID of "[Default Applications]" in the first file that has
  // one; else the first such ID in the defaults.list, then the mimeinfo.cache, of each data
  // folder, most important first. An ID under "[Removed Associations]" for the type in a file
  // consulted so far is passed over.
  static std::optional<QString> defaultApplication(const QString &mimeType);

 private:
  static std::optional<QString> fromCaches(const QString &mimeType, const QStringList &removed);
};
