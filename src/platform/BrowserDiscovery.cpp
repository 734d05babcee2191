/*
 * Builds one key-value record per installed browser by asking the registry for the path, name,
 * version and default handler. Records follow the order of the supported identifiers, and a
 * browser without a launchable entry is skipped. Callers must check the optional result before
 * use, since no browser at all gives none.
 */
#include "platform/BrowserDiscovery.h"

#include "platform/ApplicationRegistry.h"

const QStringList &BrowserDiscovery::supportedIdentifiers() {
  static const QStringList identifiers{QLatin1String(ApplicationRegistry::kSafari),
                                       QLatin1String(ApplicationRegistry::kChrome),
                                       QLatin1String(ApplicationRegistry::kFirefox)};
  return identifiers;
}

std::optional<BrowserInfoList> BrowserDiscovery::getBrowserInfo(
    const ApplicationRegistry &registry) {
  // Filled only with the first record, so the result is either none or a list with at least one
  // entry.
  std::optional<BrowserInfoList> found;
  const QString defaultHandler = registry.defaultHandler(QStringLiteral("https"));
  for (const QString &identifier : supportedIdentifiers()) {
    const auto path = registry.pathForIdentifier(identifier);
    if (!path) continue;
    BrowserInfo record{{QStringLiteral("bundleId"), identifier}, {QStringLiteral("path"), *path}};
    // Absent name or version: the key is left out.
    if (const auto name = registry.displayName(*path)) record.insert(QStringLiteral("name"), *name);
    if (const auto version = registry.shortVersion(*path))
      record.insert(QStringLiteral("version"), *version);
    // The default handler is one identifier at most, so at most one record gets "Y"; when it is
    // "", all get "N".
    record.insert(QStringLiteral("defaultBrowser"),
                  defaultHandler == identifier ? QStringLiteral("Y") : QStringLiteral("N"));
    if (!found) found.emplace();
    found->append(record);
  }
  return found;
}

std::optional<BrowserInfoList> BrowserDiscovery::getBrowserInfo() {
  return getBrowserInfo(ApplicationRegistry());
}
