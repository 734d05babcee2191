/*
 * Builds the configuration map from the gateway's reply plus values of this computer, and fills in
 * the path templates it carries. fromReply() brings the folder template into a uniform shape, on
 * which defaultPfxPath() relies when it joins folder and name.
 */
#include "gateway/SysCfgBuilder.h"

#include "common/FileStore.h"
#include "gateway/ReplyReader.h"

namespace {
const QString kPfxFolderKey = QStringLiteral("default.pfxFilePath");
const QString kPfxNameKey = QStringLiteral("default.pfxFileName");

void normaliseFolderTemplate(SysCfgBuilder::Map &cfg) {
  if (!cfg.contains(kPfxFolderKey)) return;
  QString folder = cfg.value(kPfxFolderKey);
  // An empty folder template cannot name a place: treated as absent.
  if (folder.isEmpty()) {
    cfg.remove(kPfxFolderKey);
    return;
  }
  folder.replace(u'\\', u'/');
  // The folder and name are joined without a separator later, so the slash has to be here: "a\b"
  // becomes "a/b/".
  if (!folder.endsWith(u'/')) folder += u'/';
  cfg.insert(kPfxFolderKey, folder);
}
}  // namespace

std::optional<SysCfgBuilder::Map> SysCfgBuilder::fromReply(const std::optional<QString> &xml) {
  const ReplyReader reply(xml);
  if (!reply.succeeded()) return std::nullopt;
  // An accepted reply without a map still gives a configuration, made of the local values.
  Map cfg = reply.map(QStringLiteral("//Root")).value_or(Map());
  // insert() replaces, so the local values win over entries of the same key from the gateway.
  cfg.insert(QStringLiteral("env.userHome"), FileStore::homePath());
  cfg.insert(QStringLiteral("env.localAppDataPath"), QString(""));
  cfg.insert(QStringLiteral("env.userDeskTop"), FileStore::desktopPath());
  normaliseFolderTemplate(cfg);
  cfg.insert(QStringLiteral("env.userPfxFilePwd"), QString(""));
  cfg.insert(QStringLiteral("env.userPrivateKeyFolder"), FileStore::privateKeyFolder());
  cfg.insert(QStringLiteral("env.clientVersion"), QStringLiteral("1.0"));
  return cfg;
}

std::optional<QString> SysCfgBuilder::defaultPfxPath(const Map &cfg, const QString &userIdno,
                                                     const QString &cn) {
  if (!cfg.contains(kPfxFolderKey) || !cfg.contains(kPfxNameKey)) return std::nullopt;
  // With home /home/u and identity number A1, "#userHome#/certs/" and "#userId#.pfx" give
  // "/home/u/certs/A1.pfx". A marker that is not among the four stays in the path as it is.
  QString path = cfg.value(kPfxFolderKey) + cfg.value(kPfxNameKey);
  path.replace(QStringLiteral("#userHome#"), cfg.value(QStringLiteral("env.userHome")));
  path.replace(QStringLiteral("#desktop#"), cfg.value(QStringLiteral("env.userDeskTop")));
  path.replace(QStringLiteral("#userId#"), userIdno);
  path.replace(QStringLiteral("#cn#"), cn);
  return path;
}
