/*
 * Renews a certificate for a signed-in user and saves the result as a new file. The base classes
 * gather the secrets and the output path, prepareIssuing adds the old file, and execute signs in
 * and branches on one character of the gateway's status. Both branches meet in renewAndSave; the
 * state 1 branch first compares the old file with the gateway's record. Preparation must have
 * succeeded before execute, which reads the fields it filled.
 */
#include "cli/CliCommand.h"
#include "cli/GatewaySession.h"
#include "cli/IssuedCertificate.h"
#include "cli/SignedInCommand.h"
#include "common/ResultCodes.h"
#include "dialogs/core/PfxFileCheck.h"
#include "gateway/ReplyReader.h"

namespace {
// A due renewal signed with the old file (state 1) or the unfinished one (state 2).
class RenewCommand : public IssuingCommand {
 public:
  QString name() const override { return QStringLiteral("renew"); }
  QString summary() const override { return QStringLiteral("renew the certificate and save it"); }

 protected:
  void addIssuingOptions(QCommandLineParser &parser) const override {
    parser.addOption(QCommandLineOption(QStringLiteral("old-pfx"),
                                        QStringLiteral("the certificate file to renew"),
                                        QStringLiteral("PATH")));
    addSecretOption(parser, QStringLiteral("old-pfx-password-file"),
                    QStringLiteral("its password"));
  }
  bool prepareIssuing(const QCommandLineParser &parser, SecretSource &secrets,
                      QString *problem) override {
    // The state is known only after sign-in, so a missing --old-pfx is accepted here and refused
    // later in execute if state 1 needs it. Its password is read only when the file is named.
    oldPfx_ = optionalValue(parser, QStringLiteral("old-pfx"));
    return !oldPfx_ || readSecret(parser, secrets, QStringLiteral("old-pfx-password-file"),
                                  QStringLiteral("舊憑證檔密碼"), &oldPassword_, problem);
  }
  int execute(CliOutput &out) override {
    VAROLib lib;
    GatewaySession session(lib);
    QString status;
    if (!session.openWithStatus(id_, password_, &status)) return kExitFailure;
    // The state is the second character: a status starting with "01" hands "1" to leadingInt.
    const int32_t state = ReplyReader::leadingInt(status.mid(1, 1));
    // State 2 ignores --old-pfx even when it was given.
    if (state == 2) return renewAndSave(lib, out, QString(""), QString(""), defaultPath(lib));
    if (state != 1)
      return failWith(QStringLiteral("您目前不允許進行憑證更新"), rc::kRenewNotAllowed);
    if (!oldPfx_) return failWith(QStringLiteral("憑證即將到期，請以 --old-pfx 指定舊憑證檔"));
    if (!oldFileMatches(lib)) return kExitFailure;
    // Without --out the new certificate is saved under the old file's path.
    return renewAndSave(lib, out, *oldPfx_, oldPassword_, out_.value_or(*oldPfx_));
  }

 private:
  QString defaultPath(VAROLib &lib) const {
    return out_.value_or(
        lib.getSysCfg(QStringLiteral("env.userPfxFilePath")).value_or(QString("")));
  }

  bool oldFileMatches(VAROLib &lib) {
    const QString cn = lib.getCn().value_or(QString(""));
    const auto last = lib.getLastActiveCertInfo(cn);
    // Without the gateway's serial and issuer the old file cannot be compared, so the renewal
    // stops here.
    if (!last || last->isEmpty()) {
      failWith(QStringLiteral("讀取伺服器端將屆期憑證資訊失敗，請稍後再嘗試進行憑證更新"));
      return false;
    }
    const PfxExpectation expected{QString(""), cn, last->value(QStringLiteral("serial")),
                                  last->value(QStringLiteral("issuer"))};
    const auto check = checkPfxAgainst(*oldPfx_, oldPassword_, expected);
    if (check.message) failWith(*check.message);
    return !check.message;
  }

  int renewAndSave(VAROLib &lib, CliOutput &out, const QString &oldPath, const QString &oldPwd,
                   const QString &path) {
    // Checked before renewCert, so that a problem with saving shows up before the gateway is asked
    // for a certificate.
    if (const auto problem = IssuedCertificate::saveProblem(lib, path, pfxPassword_)) {
      return failWith(*problem);
    }
    std::optional<QString> cert, errMsg;
    std::optional<CertInfo> record;
    const int32_t code =
        lib.renewCert(lib.getCn().value_or(QString("")), oldPath, oldPwd, &cert, &record, &errMsg);
    if (code != 0) return failWith(messageFor(code, errMsg), code);
    const IssuedCertificate::Issued issued{cert.value_or(QString("")), QString(""), record};
    return IssuedCertificate::finish(lib, out, UnfinishedIssuance::Flow::Renew, issued, path,
                                     pfxPassword_, std::nullopt);
  }

  std::optional<QString> oldPfx_;
  QString oldPassword_;
};
}  // namespace

std::unique_ptr<CliCommand> makeRenewCommand() {
  return std::make_unique<RenewCommand>();
}
