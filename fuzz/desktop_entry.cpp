// The desktop files the browser discovery reads: a desktop entry (its Exec line expanded for
// two addresses) and a mimeapps.list naming the default https handler, split at the first
// NUL byte. Both are written into a private XDG tree; nothing is ever started.
#include <QDir>
#include <QStringList>

#include "FuzzSupport.h"
#include "platform/ApplicationRegistry.h"
#include "platform/DesktopEntry.h"
#include "platform/MimeAppsList.h"

namespace {
QString entryPath() {
  return fuzz::scratchPath(QStringLiteral("data/applications/firefox.desktop"));
}

QString mimeAppsPath() {
  return fuzz::scratchPath(QStringLiteral("config/mimeapps.list"));
}

void pointXdgAtScratch() {
  QDir().mkpath(fuzz::scratchPath(QStringLiteral("data/applications")));
  QDir().mkpath(fuzz::scratchPath(QStringLiteral("config")));
  qputenv("XDG_DATA_HOME", fuzz::scratchPath(QStringLiteral("data")).toUtf8());
  qputenv("XDG_DATA_DIRS", fuzz::scratchPath(QStringLiteral("none")).toUtf8());
  qputenv("XDG_CONFIG_HOME", fuzz::scratchPath(QStringLiteral("config")).toUtf8());
  qputenv("XDG_CONFIG_DIRS", fuzz::scratchPath(QStringLiteral("none")).toUtf8());
  qputenv("XDG_CURRENT_DESKTOP", "fuzz");
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  pointXdgAtScratch();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const fuzz::Fields fields(data, size);
  fuzz::writeFile(entryPath(), fields.bytes(0));
  fuzz::writeFile(mimeAppsPath(), fields.bytes(1));

  const QStringList urls{QStringLiteral("https://127.0.0.1:8443/KVETH/page.html?a=1&b=%20"),
                         QStringLiteral("file:///tmp/varo page.html")};
  if (const auto entry = DesktopEntry::read(entryPath())) {
    (void)entry->isLaunchable();
    if (const auto runs = entry->commandsFor(urls)) {
      for (const QStringList &run : *runs)
        fuzz::check(!run.isEmpty() && !run.first().isEmpty(), "a run names a program");
    }
  }
  (void)MimeAppsList::defaultApplication(QStringLiteral("x-scheme-handler/https"));
  const ApplicationRegistry registry;
  if (const auto path = registry.pathForIdentifier(QLatin1String(ApplicationRegistry::kFirefox))) {
    (void)registry.displayName(*path);
    (void)registry.iconName(*path);
  }
  (void)registry.defaultHandler(QStringLiteral("https"));
  return 0;
}
