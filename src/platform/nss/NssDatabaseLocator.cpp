#include "platform/nss/NssDatabaseLocator.h"

#include <QFileInfo>

#include "platform/ApplicationRegistry.h"
#include "platform/nss/FirefoxProfiles.h"

namespace {
const QString kChromeLabel = QStringLiteral("Chrome／Chromium");
const QString kSnapChromiumLabel = QStringLiteral("Chromium (snap)");

struct FirefoxInstall {
  const char *folder;  // under the home folder
  const char *label;   // "" for the usual installation
};
constexpr FirefoxInstall kFirefoxInstalls[] = {
    {".mozilla/firefox", ""},
    {"snap/firefox/common/.mozilla/firefox", " (snap)"},
    {".var/app/org.mozilla.firefox/.mozilla/firefox", " (Flatpak)"},
};
}  // namespace

NssDatabaseList NssDatabaseLocator::forBrowsers(const QStringList &identifiers) const {
  NssDatabaseList all;
  for (const QString &identifier : identifiers) {
    if (identifier == QLatin1String(ApplicationRegistry::kChrome)) all += chrome();
    if (identifier == QLatin1String(ApplicationRegistry::kFirefox)) all += firefox();
  }
  NssDatabaseList unique;
  for (const NssDatabase &database : all) {
    const bool seen = std::any_of(unique.cbegin(), unique.cend(),
                                  [&](const NssDatabase &d) { return d.path == database.path; });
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
  for (const FirefoxInstall &install : kFirefoxInstalls) {
    const QString root = home_ + u'/' + QLatin1String(install.folder);
    for (const FirefoxProfiles::Profile &profile : FirefoxProfiles::read(root)) {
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
