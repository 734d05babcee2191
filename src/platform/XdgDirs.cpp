/*
 * Turns the XDG environment variables into folder paths, with the standard defaults when a
 * variable gives nothing usable. Single folders and folder lists each go through one helper, which
 * also applies the absolute-path rule; desktop names are only split and lower-cased.
 */
#include "platform/XdgDirs.h"

#include <QDir>

namespace {
QString home() {
  return qEnvironmentVariable("HOME");
}

QString single(const char *name, const QString &fallback) {
  const QString value = qEnvironmentVariable(name);
  // Relative paths are invalid per the base-directory rules and are ignored.
  return value.startsWith(u'/') ? value : fallback;
}

// Bad entries are dropped one by one, and the fallback applies only when none is left: "/a/:b::/c"
// gives "/a" and "/c".
QStringList list(const char *name, const QStringList &fallback) {
  QStringList out;
  for (const QString &entry : qEnvironmentVariable(name).split(u':', Qt::SkipEmptyParts)) {
    if (entry.startsWith(u'/')) out << QDir::cleanPath(entry);
  }
  return out.isEmpty() ? fallback : out;
}
}  // namespace

QString XdgDirs::dataHome() {
  return single("XDG_DATA_HOME", home() + QStringLiteral("/.local/share"));
}

QStringList XdgDirs::dataDirs() {
  return list("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
}

QString XdgDirs::configHome() {
  return single("XDG_CONFIG_HOME", home() + QStringLiteral("/.config"));
}

QStringList XdgDirs::configDirs() {
  return list("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
}

QStringList XdgDirs::allDataDirs() {
  return QStringList{dataHome()} + dataDirs();
}

QStringList XdgDirs::currentDesktops() {
  QStringList out;
  for (const QString &name :
       qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts)) {
    out << name.toLower();
  }
  return out;
}
