#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "common/FailureCause.h"

class SystemLog;

// The user's well-known folders, the private working folder and whole-file reads and writes.
class FileStore {
 public:
  enum class Access { Default, OwnerOnly };

  static QString homePath();
  static QString desktopPath();
  static QString downloadsPath();
  // Home folder + "/.zelp"; never creates it.
  static QString privateKeyFolder();

  // Writes all bytes or nothing: the file is replaced only once the new content is complete
  // and synced to disk; any failure keeps the old file. A bare file name means the current
  // folder.
  // Folders on the way are created; files in the private working folder are always owner-only.
  // A path that is a symbolic link is refused. *why tells a full disk or a file-size limit.
  // Each save names its folder in the log.
  static bool save(const SystemLog &log, const QString &path, const std::optional<QByteArray> &data,
                   Access access = Access::Default, Failure *why = nullptr);
  static bool save(const SystemLog &log, const QString &path, const QByteArray &data,
                   Access access = Access::Default);
  static bool save(const SystemLog &log, const QString &path, const QString &text,
                   Access access = Access::Default);
  static std::optional<QString> readText(const QString &path);
  // Through BoundedFile, as a document of any kind.
  static std::optional<QByteArray> read(const QString &path);
  static void remove(const QString &path);
  static void removeMatching(const QString &folder, const QString &pattern);
  static void makeDir(const QString &folder);
};
