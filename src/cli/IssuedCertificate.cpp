/*
 * Covers both ends of storing an issued certificate: whether the chosen path and password can be
 * used, and the report once the file is saved. The check returns a message instead of printing it,
 * and no value means no problem was found.
 */
#include "cli/IssuedCertificate.h"

#include "cli/CliCommand.h"
#include "common/FailureCauseText.h"
#include "common/OutputPath.h"
#include "flows/CertificateRecord.h"
#include "flows/PasswordPolicy.h"

std::optional<QString> IssuedCertificate::saveProblem(VAROLib &lib, const QString &path,
                                                      const QString &password) {
  lib.getSysCfg(QString(""));
  // The password is passed twice, so a comparison of two entries cannot fail here.
  if (auto problem = savePasswordViolation(path, password, password,
                                           PasswordPolicy::fromConfig(lib.getSvrCfg()))) {
    return problem;
  }
  const Failure where = OutputPath::problem(path);
  // A symbolic link gets its own explanation; other path problems share the general message below.
  if (where.cause == FailureCause::SymbolicLink) return FailureCauseText::text(where);
  if (where) {
    return QStringLiteral("無法將憑證檔儲存於 %1：請指定可寫入的資料夾中的檔案名稱").arg(path);
  }
  return std::nullopt;
}

void IssuedCertificate::print(const SystemLog &log, CliOutput &out, const QString &path,
                              int32_t certId, const IssuedCertificateSaver &saved) {
  out.add(QStringLiteral("path"), path);
  out.add(QStringLiteral("certId"), QString::number(certId));
  if (saved.previousPath()) out.add(QStringLiteral("previous"), *saved.previousPath());
  const CertInfo info = saved.certInfo();
  // The certificate is recorded before anything is printed.
  recordCertificate(log, path, info);
  for (const char *key : {"cn", "certUserId", "ou", "o", "subject", "serial", "notBefore",
                          "notAfter", "issuer", "certHash"}) {
    out.add(QString::fromLatin1(key), info.value(QString::fromLatin1(key)));
  }
  out.print();
}
