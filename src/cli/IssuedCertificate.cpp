#include "cli/IssuedCertificate.h"

#include "cli/CliCommand.h"
#include "flows/PasswordPolicy.h"

std::optional<QString> IssuedCertificate::passwordProblem(VAROLib &lib, const QString &path,
                                                          const QString &password) {
  lib.getSysCfg(QString(""));
  return savePasswordViolation(path, password, password,
                               PasswordPolicy::fromConfig(lib.getSvrCfg()));
}

bool IssuedCertificate::save(const QString &b64Cert, const QString &privateKey, const QString &path,
                             const QString &password) {
  const RSAUtility pki;
  const int32_t code = privateKey.isEmpty() ? pki.savePfxFile(b64Cert, path, password)
                                            : pki.savePfxFile(b64Cert, privateKey, path, password);
  if (code != 0) {
    failWith(QStringLiteral("憑證檔儲存失敗，請檢查並確認您的憑證檔儲存資訊"), code);
    return false;
  }
  return true;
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
