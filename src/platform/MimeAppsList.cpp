#include "platform/MimeAppsList.h"

#include "platform/DesktopEntry.h"
#include "platform/KeyFile.h"
#include "platform/XdgDirs.h"

namespace {
const QString kDefaults = QStringLiteral("Default Applications");

QStringList filesIn(const QString &folder) {
  QStringList out;
  for (const QString &desktop : XdgDirs::currentDesktops()) {
    out << folder + u'/' + desktop + QStringLiteral("-mimeapps.list");
  }
  out << folder + QStringLiteral("/mimeapps.list");
  return out;
}

bool installed(const QString &desktopId) {
  const auto path = DesktopEntry::find(desktopId);
  if (!path) return false;
  const auto entry = DesktopEntry::read(*path);
  return entry && entry->isLaunchable();
}
}  // namespace

QStringList MimeAppsList::files() {
  QStringList out = filesIn(XdgDirs::configHome());
  for (const QString &folder : XdgDirs::configDirs()) out << filesIn(folder);
  out << filesIn(XdgDirs::dataHome() + QStringLiteral("/applications"));
  for (const QString &folder : XdgDirs::dataDirs())
    out << filesIn(folder + QStringLiteral("/applications"));
  return out;
}

std::optional<QString> MimeAppsList::defaultApplication(const QString &mimeType) {
  for (const QString &path : files()) {
    const auto file = KeyFile::read(path, BoundedFile::Kind::MimeAppsList);
    if (!file) continue;
    const auto value = file->string(kDefaults, mimeType);
    if (!value) continue;
    for (const QString &id : value->split(u';', Qt::SkipEmptyParts)) {
      if (installed(id.trimmed())) return id.trimmed();
    }
  }
  return std::nullopt;
}
