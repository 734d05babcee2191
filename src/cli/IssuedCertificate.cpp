#include "cli/IssuedCertificate.h"

#include "cli/CliCommand.h"
#include "common/OutputPath.h"
#include "flows/PasswordPolicy.h"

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

void IssuedCertificate::print(CliOutput &out, const QString &path, int32_t certId,
                              const QString &password, const std::optional<QString> &previous) {
  out.add(QStringLiteral("path"), path);
  out.add(QStringLiteral("certId"), QString::number(certId));
  if (previous) out.add(QStringLiteral("previous"), *previous);
  std::optional<CertInfo> info;
  if (RSAUtility().loadPfx(path, password, &info) == 0 && info) {
    for (const char *key : {"cn", "certUserId", "ou", "o", "subject", "serial", "notBefore",
                            "notAfter", "issuer", "certHash"}) {
      out.add(QString::fromLatin1(key), info->value(QString::fromLatin1(key)));
    }
  }
  out.print();
}
