#include "platform/PackageOpener.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

#include "common/SystemLog.h"
#include "platform/DesktopEntry.h"
#include "platform/MimeAppsList.h"

namespace {
// The default application of the file's type or of the nearest type it derives from; a
// handler of every file ("application/octet-stream") does not count as an installer.
std::optional<DesktopEntry> handlerFor(const QString &path) {
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
  QStringList names{type.name()};
  names << type.allAncestors();
  for (const QString &name : names) {
    if (name == QStringLiteral("application/octet-stream")) continue;
    const auto id = MimeAppsList::defaultApplication(name);
    const auto entryPath = id ? DesktopEntry::find(*id) : std::nullopt;
    const auto entry = entryPath ? DesktopEntry::read(*entryPath) : std::nullopt;
    if (entry && entry->isLaunchable()) return entry;
  }
  return std::nullopt;
}
}  // namespace

bool PackageOpener::open(const SystemLog &log, const QString &packagePath) {
  if (!QFileInfo(packagePath).isFile()) return false;
  const auto entry = handlerFor(packagePath);
  if (!entry) {
    log.write(QStringLiteral("no application opens the downloaded package"));
    return false;
  }
  return entry->launch(log,
                       {QUrl::fromLocalFile(QFileInfo(packagePath).absoluteFilePath()).toString()});
}
