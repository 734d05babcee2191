/*
 * Changes the password of a certificate file on disk. The gateway library supplies the policy for
 * the new password, but there is no sign-in. The steps run from check to lock to rewrite to
 * record, and a failure at one of them prints its message and skips the rest.
 */
#include "cli/CliCommand.h"
#include "cli/SignedInCommand.h"
#include "common/CoreServices.h"
#include "flows/CertificateRecord.h"
#include "flows/PasswordPolicy.h"
#include "gateway/VAROLib.h"
#include "pki/CertificateFileLock.h"

namespace {
// The change-password dialog's rules under the gateway's policy; the file is rewritten whole.
class PasswdCommand : public CliCommand {
 public:
  QString name() const override { return QStringLiteral("passwd"); }
  QString summary() const override {
    return QStringLiteral("change a certificate file's password");
  }
  void addOptions(QCommandLineParser &parser) const override {
    parser.addOption(QCommandLineOption(QStringLiteral("pfx"), QStringLiteral("certificate file"),
                                        QStringLiteral("PATH")));
    addSecretOption(parser, QStringLiteral("old-pfx-password-file"),
                    QStringLiteral("old password"));
    addSecretOption(parser, QStringLiteral("pfx-password-file"), QStringLiteral("new password"));
  }
  bool prepare(const QCommandLineParser &parser, SecretSource &secrets, QString *problem) override {
    // The checks stop at the first one that fails, so problem describes that one and the new
    // password is not read until the old one has been.
    return requireOption(parser, QStringLiteral("pfx"), &path_, problem) &&
           readSecret(parser, secrets, QStringLiteral("old-pfx-password-file"),
                      QStringLiteral("舊密碼"), &oldPassword_, problem) &&
           readSecret(parser, secrets, QStringLiteral("pfx-password-file"),
                      QStringLiteral("新密碼"), &newPassword_, problem);
  }
  int execute(CliOutput &out, ClientContext &context) override {
    VAROLib &lib = context.gateway();
    lib.getSysCfg(QString(""));
    const auto policy = PasswordPolicy::fromConfig(lib.getSvrCfg());
    // The new password fills both entries because the command line reads it once. A violation
    // returns before the file is locked or changed.
    if (const auto problem = changePasswordViolation(path_, newPassword_, newPassword_, policy)) {
      return failWith(*problem);
    }
    // No other program writes the file between the reading and the rename.
    const CertificateFileLock lock(path_);
    // The lock object lives until execute returns, so recording the file below is covered as well.
    if (!lock.locked()) return failWith(CertificateFileLock::busyMessage());
    const int32_t code =
        RSAUtility(context.services()).changePwd(path_, oldPassword_, newPassword_);
    // After a failed change the file is not recorded and no path is printed.
    if (code != 0) return failWith(changePasswordFailure(code), code);
    // Recording has to use the new password, since the rewritten file no longer opens with the old
    // one.
    recordCertificateFile(context.services(), path_, newPassword_);
    out.add(QStringLiteral("path"), path_);
    out.print();
    return kExitOk;
  }

 private:
  QString path_;
  QString oldPassword_;
  QString newPassword_;
};
}  // namespace

std::unique_ptr<CliCommand> makePasswdCommand() {
  return std::make_unique<PasswdCommand>();
}
