/*
 * Keeps a single deployment page in the private key folder: deletes earlier ones, writes the new
 * one under a timestamped name and reports its path, address and success.
 */
#include "deployment/core/DeploymentPageFile.h"

#include "common/FileStore.h"
#include "common/RegexText.h"

DeploymentPageFile::Written DeploymentPageFile::write(const SystemLog &log, const QString &page) {
  const QString folder = FileStore::privateKeyFolder();
  // Done before the save, since the pattern matches the new page's name too.
  FileStore::removeMatching(folder, QLatin1String(kNamePattern));
  const QString name = QStringLiteral("ZELPDepCert.%1.html")
                           .arg(RegexText::currentTime(QStringLiteral("yyyyMMddHHmmssSSS")));
  FileStore::makeDir(folder);
  const QString path = folder + u'/' + name;
  const bool saved = FileStore::save(log, path, page, FileStore::Access::OwnerOnly);
  return {path, QStringLiteral("file:///") + path, saved};
}
