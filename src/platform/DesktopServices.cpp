/*
 * Hands files, folders and addresses to xdg-open as a detached process. Opening a containing
 * folder reduces the file path to its folder and then takes the same route.
 */
#include "platform/DesktopServices.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "common/SystemLog.h"

namespace {
const QString kOpener = QStringLiteral("xdg-open");

// Local paths become absolute so that the opener never reads them as options or addresses.
QString openerArgument(const QString &pathOrUrl) {
  const QUrl url(pathOrUrl);
  // A one-letter scheme is taken for a drive letter, not an address. A relative "-a.pdf" in /tmp
  // becomes "/tmp/-a.pdf", which no longer looks like an option.
  if (url.isValid() && url.scheme().size() > 1) return pathOrUrl;
  return QFileInfo(pathOrUrl).absoluteFilePath();
}
}  // namespace

bool DesktopServices::openWithDefaultApplication(const SystemLog &log, const QString &pathOrUrl) {
  if (pathOrUrl.isEmpty()) return false;
  // True means only that xdg-open started; its exit status is not seen here.
  const bool started = QProcess::startDetached(kOpener, {openerArgument(pathOrUrl)});
  if (!started) log.write(QStringLiteral("open with default application failed"));
  return started;
}

bool DesktopServices::openContainingFolder(const SystemLog &log, const QString &filePath) {
  if (filePath.isEmpty()) return false;
  return openWithDefaultApplication(log, QFileInfo(filePath).absolutePath());
}
