#include "platform/nss/NssDatabaseLocator.h"

#include <QFileInfo>

#include "platform/ApplicationRegistry.h"
#include "platform/nss/FirefoxProfiles.h"

namespace {
const QString kChromeLabel = QStringLiteral("Chrome／Chromium");
const QString kSnapChromiumLabel = QStringLiteral("Chromium (snap)");

struct FirefoxInstall {
  QString folder;     // holding profiles.ini
  const char *label;  // "" for the usual installation
};

// Firefox keeps a new user's profiles in the XDG configuration folder, an older user's in
// ~/.mozilla; the snap and Flatpak builds have each their own home.
QList<FirefoxInstall> firefoxInstalls(const QString &home) {
  const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
  const QString config = xdg.startsWith(u'/') ? xdg : home + QStringLiteral("/.config");
  return {
      {home + QStringLiteral("/.mozilla/firefox"), ""},
      {config + QStringLiteral("/mozilla/firefox"), ""},
      {home + QStringLiteral("/snap/firefox/common/.mozilla/firefox"), " (snap)"},
      {home + QStringLiteral("/snap/firefox/common/.config/mozilla/firefox"), " (snap)"},
      {home + QStringLiteral("/.var/app/org.mozilla.firefox/.mozilla/firefox"), " (Flatpak)"},
      {home + QStringLiteral("/.var/app/org.mozilla.firefox/config/mozilla/firefox"), " (Flatpak)"},
  };
}

// One folder reached by two names (a link, a profile listed twice) is one database.
QString canonical(const QString &path) {
  const QString resolved = QFileInfo(path).canonicalFilePath();
  return resolved.isEmpty() ? path : resolved;
}
}  // namespace

NssDatabaseList NssDatabaseLocator::forBrowsers(const QStringList &identifiers) const {
  NssDatabaseList all;
  for (const QString &identifier : identifiers) {
    if (identifier == QLatin1String(ApplicationRegistry::kChrome)) all += chrome();
    if (identifier == QLatin1String(ApplicationRegistry::kFirefox)) all += firefox();
  }
  NssDatabaseList unique;
  for (const NssDatabase &database : all) {
    const bool seen = std::any_of(unique.cbegin(), unique.cend(), [&](const NssDatabase &d) {
      return canonical(d.path) == canonical(database.path);
    });
    if (!seen) unique.append(database);
  }
  return unique;
}

NssDatabaseList NssDatabaseLocator::chrome() const {
  const QString chrome = QLatin1String(ApplicationRegistry::kChrome);
  NssDatabaseList databases{
      {chrome, kChromeLabel, home_ + QStringLiteral("/.pki/nssdb"), "", true}};
  // The snap build keeps its own database, used only when that build has made it.
  const QString snap = home_ + QStringLiteral("/snap/chromium/current/.pki/nssdb");
  if (QFileInfo(snap).isDir()) databases.append({chrome, kSnapChromiumLabel, snap, "", false});
  return databases;
}

NssDatabaseList NssDatabaseLocator::firefox() const {
  NssDatabaseList databases;
  for (const FirefoxInstall &install : firefoxInstalls(home_)) {
    for (const FirefoxProfiles::Profile &profile : FirefoxProfiles::read(install.folder)) {
      const QString label = QStringLiteral("Firefox%1 設定檔「%2」")
                                .arg(QString::fromUtf8(install.label), profile.name);
      databases.append(
          {QLatin1String(ApplicationRegistry::kFirefox), label, profile.path, profile.path, true});
    }
  }
  // Firefox makes its profile on first start: until then there is nowhere to install.
  if (databases.isEmpty()) {
    databases.append({QLatin1String(ApplicationRegistry::kFirefox), QStringLiteral("Firefox"),
                      home_ + QStringLiteral("/.mozilla/firefox"), "", false, false});
  }
  return databases;
}
