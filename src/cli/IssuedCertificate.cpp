#include "cli/IssuedCertificate.h"

#include "cli/CliCommand.h"
#include "common/OutputPath.h"
#include "dialogs/core/PasswordPolicy.h"
#include "gateway/ReplyReader.h"

std::optional<QString> IssuedCertificate::saveProblem(VAROLib &lib, const QString &path,
                                                      const QString &password) {
  lib.getSysCfg(QString(""));
  if (auto problem = savePasswordViolation(path, password, password,
                                           PasswordPolicy::fromConfig(lib.getSvrCfg()))) {
    return problem;
  }
  if (!OutputPath::canSave(path)) {
    return QStringLiteral("無法將憑證檔儲存於 %1：請指定可寫入的資料夾中的檔案名稱").arg(path);
  }
  return std::nullopt;
}

int IssuedCertificate::finish(VAROLib &lib, CliOutput &out, UnfinishedIssuance::Flow flow,
                              const Issued &issued, const QString &path, const QString &password,
                              const std::optional<QString> &folder) {
  const RSAUtility pki;
  const int32_t saved = issued.privateKey.isEmpty()
                            ? pki.savePfxFile(issued.b64Cert, path, password)
                            : pki.savePfxFile(issued.b64Cert, issued.privateKey, path, password);
  if (saved != 0) return failWith(UnfinishedIssuance::saveFailed(flow, saved));
  const int32_t id =
      issued.record ? ReplyReader::leadingInt(issued.record->value(QStringLiteral("certId"))) : 0;
  std::optional<QString> errMsg;
  const int32_t activated = lib.activeCert(id, folder, &errMsg);
  if (activated != 0) {
    return failWith(UnfinishedIssuance::activationFailed(flow, path, activated));
  }
  print(out, path, id, password);
  return kExitOk;
}

void IssuedCertificate::print(CliOutput &out, const QString &path, int32_t certId,
                              const QString &password) {
  out.add(QStringLiteral("path"), path);
  out.add(QStringLiteral("certId"), QString::number(certId));
  std::optional<CertInfo> info;
  if (RSAUtility().loadPfx(path, password, &info) == 0 && info) {
    for (const char *key : {"cn", "certUserId", "ou", "o", "subject", "serial", "notBefore",
                            "notAfter", "issuer", "certHash"}) {
      out.add(QString::fromLatin1(key), info->value(QString::fromLatin1(key)));
    }
  }
  out.print();
}
