/*
 * Reads profiles.ini section by section and keeps the profiles whose folder exists; a section
 * without a usable path is skipped, and the numbering goes on after it.
 */
#include "platform/nss/FirefoxProfiles.h"

#include <QDir>
#include <QFileInfo>

#include "platform/KeyFile.h"

QList<FirefoxProfiles::Profile> FirefoxProfiles::read(const QString &firefoxDir) {
  QList<Profile> profiles;
  const auto ini =
      KeyFile::read(firefoxDir + QStringLiteral("/profiles.ini"), BoundedFile::Kind::ProfilesIni);
  if (!ini) return profiles;
  for (int i = 0;; ++i) {
    const QString group = QStringLiteral("Profile%1").arg(i);
    if (!ini->hasGroup(group)) break;
    const auto path = ini->raw(group, QStringLiteral("Path"));
    if (!path || path->isEmpty()) continue;
    // A missing IsRelative counts as relative, since only an explicit "0" makes Path absolute:
    // "Profiles/x" then becomes firefoxDir/Profiles/x.
    const bool relative = ini->raw(group, QStringLiteral("IsRelative")) != QStringLiteral("0");
    const QString absolute = QDir::cleanPath(relative ? firefoxDir + u'/' + *path : *path);
    if (!QFileInfo(absolute).isDir()) continue;
    const QString name = ini->raw(group, QStringLiteral("Name")).value_or(QString());
    profiles.append({name.isEmpty() ? QFileInfo(absolute).fileName() : name, absolute});
  }
  return profiles;
}
