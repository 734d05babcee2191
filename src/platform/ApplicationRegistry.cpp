/*
 * Maps fixed application identifiers to installed desktop entries and back. The path look-up goes
 * from identifier to desktop file IDs, then to the first launchable entry; opening an address and
 * naming the default handler both build on it. The object holds no state, so each query reads the
 * desktop files again and sees installs and removals made since.
 */
#include "platform/ApplicationRegistry.h"

#include <QFileInfo>

#include "platform/DesktopEntry.h"
#include "platform/MimeAppsList.h"

QStringList ApplicationRegistry::desktopIdsFor(const QString &identifier) {
  if (identifier == QLatin1String(kChrome)) {
    return {QStringLiteral("google-chrome.desktop"), QStringLiteral("chromium.desktop")};
  }
  if (identifier == QLatin1String(kFirefox)) {
    return {QStringLiteral("firefox.desktop"), QStringLiteral("firefox-esr.desktop")};
  }
  return {};
}

std::optional<QString> ApplicationRegistry::pathForIdentifier(const QString &identifier) const {
  for (const QString &id : desktopIdsFor(identifier)) {
    const auto path = DesktopEntry::find(id);
    if (!path) continue;
    const auto entry = DesktopEntry::read(*path);
    // An entry that is found but not launchable does not end the search: with a hidden
    // google-chrome.desktop, chromium.desktop is still tried.
    if (entry && entry->isLaunchable()) return entry->filePath();
  }
  return std::nullopt;
}

std::optional<QString> ApplicationRegistry::displayName(const QString &path) const {
  const auto entry = DesktopEntry::read(path);
  return entry ? entry->name() : std::nullopt;
}

std::optional<QString> ApplicationRegistry::shortVersion(const QString &) const {
  return std::nullopt;
}

std::optional<QString> ApplicationRegistry::iconName(const QString &path) const {
  const auto entry = DesktopEntry::read(path);
  // An empty Icon key counts as no icon, so callers need not test for "".
  if (!entry || !entry->icon() || entry->icon()->isEmpty()) return std::nullopt;
  return entry->icon();
}

QString ApplicationRegistry::defaultHandler(const QString &scheme) const {
  const auto id = MimeAppsList::defaultApplication(QStringLiteral("x-scheme-handler/") + scheme);
  if (!id) return QString("");
  const auto path = DesktopEntry::find(*id);
  if (!path) return QString("");
  // Made absolute because entry paths from pathForIdentifier are absolute too, and the two are
  // compared as plain strings below.
  const QString file = QFileInfo(*path).absoluteFilePath();
  // The default counts as a known browser only when it is the entry that identifier opens.
  for (const char *identifier : {kSafari, kChrome, kFirefox}) {
    if (pathForIdentifier(QLatin1String(identifier)) == file) return QLatin1String(identifier);
  }
  return QString("");
}

bool ApplicationRegistry::openUrl(const SystemLog &log, const QString &url,
                                  const QString &identifier) const {
  const auto path = pathForIdentifier(identifier);
  if (!path) return false;
  const auto entry = DesktopEntry::read(*path);
  // The entry is read anew here, so one that vanished after the look-up gives false.
  return entry && entry->launch(log, {url});
}
