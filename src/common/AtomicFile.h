#pragma once

#include <QByteArray>
#include <QString>

#include "common/FailureCause.h"

// Replaces a file only once its new content is complete and synced: the bytes go to a
// temporary file beside it ("name.XXXXXX", created exclusively), which is renamed over the
// path. Any failure removes the temporary file and leaves the old file as it was. A path that
// is a symbolic link is never written through nor replaced.
class AtomicFile {
 public:
  enum class Mode { Default, OwnerOnly };

  // None on success, else why not: DiskFull, FileSizeLimit, SymbolicLink, FolderNotWritable.
  static Failure write(const QString &path, const QByteArray &data, Mode mode);
  // Removes what saves into the folder left behind when killed before their rename: the
  // user's owner-only temporary files of certificate files (or of this path's name), older
  // than the running process.
  static void removeStrayTemporaries(const QString &path);
};
