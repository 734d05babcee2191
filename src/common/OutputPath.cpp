#include "common/OutputPath.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>

namespace {
bool writableFolder(const QString &folder) {
  const QFileInfo info(folder);
  return info.isDir() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}
}  // namespace

bool OutputPath::canSave(const QString &path) {
  if (path.trimmed().isEmpty()) return false;
  const QFileInfo target(path);
  if (target.isDir()) return false;
  // The atomic save refuses to replace a file the user may not write.
  if (target.exists() && !target.isWritable()) return false;
  // The nearest folder that exists is where the missing ones would be made.
  QString folder = target.absolutePath();
  while (!QFileInfo::exists(folder)) {
    const QString parent = QFileInfo(folder).path();
    if (parent == folder) return false;
    folder = parent;
  }
  return writableFolder(folder);
}
