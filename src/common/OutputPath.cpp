#include "common/OutputPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cstdlib>

namespace {
// Creates and removes a file there: permission bits alone miss read-only mounts, /proc and
// the like.
bool canCreateIn(const QString &folder, const QString &name) {
  QByteArray probe = QFile::encodeName(folder + u'/' + name) + ".XXXXXX";
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.constData());
  return true;
}
}  // namespace

Failure OutputPath::problem(const QString &path) {
  if (path.trimmed().isEmpty()) return {FailureCause::FolderNotWritable, path};
  const QFileInfo target(path);
  if (target.isSymLink()) return {FailureCause::SymbolicLink, path};
  if (target.isDir()) return {FailureCause::NotAFile, path};
  // The atomic save refuses to replace a file the user may not write.
  if (target.exists() && !target.isWritable()) return {FailureCause::FolderNotWritable, path};
  QString folder = target.absolutePath();
  while (!QFileInfo::exists(folder)) {
    const QString parent = QFileInfo(folder).path();
    if (parent == folder) return {FailureCause::FolderNotWritable, path};
    folder = parent;
  }
  if (!QFileInfo(folder).isDir() || !canCreateIn(folder, target.fileName())) {
    return {FailureCause::FolderNotWritable, path};
  }
  return {};
}
