/*
 * Loads desktop entries, locates them by ID and starts their applications. A caller usually goes
 * from an ID to a path with find, from the path to an entry with read, and then checks
 * isLaunchable before launch, which does not check it again. The Exec line passes through two
 * stages: KeyFile undoes the string escapes on reading, and ExecLine undoes the quoting and fills
 * in the field codes on launch.
 */
#include "platform/DesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "common/SystemLog.h"
#include "platform/ExecLine.h"
#include "platform/KeyFile.h"
#include "platform/XdgDirs.h"

namespace {
const QString kGroup = QStringLiteral("Desktop Entry");

bool programExists(const QString &program) {
  // A name with a slash is tested as a path itself; a bare name is searched for in PATH.
  if (program.contains(u'/')) {
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable();
  }
  return !QStandardPaths::findExecutable(program).isEmpty();
}

// The ID of a file below an "applications/" folder: its relative path with "/" as "-".
QString idOf(const QString &applications, const QString &file) {
  return QDir(applications).relativeFilePath(file).replace(u'/', u'-');
}
}  // namespace

std::optional<DesktopEntry> DesktopEntry::read(const QString &path) {
  const auto file = KeyFile::read(path, BoundedFile::Kind::DesktopEntry);
  if (!file || !file->hasGroup(kGroup)) return std::nullopt;
  DesktopEntry entry;
  entry.filePath_ = QFileInfo(path).absoluteFilePath();
  // A missing Type becomes "", which isLaunchable rejects.
  entry.type_ = file->string(kGroup, QStringLiteral("Type")).value_or(QString());
  entry.hidden_ = file->boolean(kGroup, QStringLiteral("Hidden"));
  entry.name_ = file->string(kGroup, QStringLiteral("Name"));
  entry.icon_ = file->string(kGroup, QStringLiteral("Icon"));
  // Only the first escape level is undone here: "\\$5" with its quotes in the file is stored as
  // "\$5", and ExecLine::split later turns that into $5.
  entry.exec_ = file->string(kGroup, QStringLiteral("Exec"));
  entry.tryExec_ = file->string(kGroup, QStringLiteral("TryExec"));
  entry.path_ = file->string(kGroup, QStringLiteral("Path"));
  return entry;
}

std::optional<QString> DesktopEntry::find(const QString &desktopId) {
  for (const QString &dataDir : XdgDirs::allDataDirs()) {
    const QString applications = dataDir + QStringLiteral("/applications");
    const QString direct = applications + u'/' + desktopId;
    // The first folder that holds the ID wins even if its entry is hidden, so a user's file can
    // mask a system one.
    if (QFileInfo(direct).isFile()) return direct;
    // An ID cannot be turned back into one path, because a dash may stand for a folder:
    // a-b-c.desktop fits both a/b-c.desktop and a-b/c.desktop. So each file's ID is computed and
    // compared.
    QDirIterator it(applications, {QStringLiteral("*.desktop")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      if (idOf(applications, file) == desktopId) return file;
    }
  }
  return std::nullopt;
}

bool DesktopEntry::isLaunchable() const {
  if (type_ != QLatin1String("Application") || hidden_ || !exec_ || exec_->isEmpty()) return false;
  return !tryExec_ || tryExec_->isEmpty() || programExists(*tryExec_);
}

std::optional<QList<QStringList>> DesktopEntry::commandsFor(const QStringList &urls) const {
  if (!exec_) return std::nullopt;
  return ExecLine::expand(*exec_, urls,
                          {icon_.value_or(QString()), name_.value_or(QString()), filePath_});
}

bool DesktopEntry::launch(const SystemLog &log, const QStringList &urls) const {
  const auto commands = commandsFor(urls);
  if (!commands) {
    log.write(QStringLiteral("desktop entry has no valid Exec line"));
    return false;
  }
  bool started = true;
  for (const QStringList &command : *commands) {
    // The start comes before "&& started" so that one failure does not keep the remaining commands
    // from running. Taking first() relies on ExecLine::expand returning no empty vector.
    started =
        QProcess::startDetached(command.first(), command.mid(1), workingDirectory()) && started;
  }
  return started;
}
