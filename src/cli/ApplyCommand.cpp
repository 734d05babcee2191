#include "cli/CliCommand.h"
#include "cli/GatewaySession.h"
#include "cli/IssuedCertificate.h"
#include "cli/SignedInCommand.h"
#include "common/RegexText.h"

namespace {
// Identity check, application (or the unfinished one), save under the policy, activation.
class ApplyCommand : public IssuingCommand {
 public:
  QString name() const override { return QStringLiteral("apply"); }
  QString summary() const override { return QStringLiteral("apply for a certificate and save it"); }

 protected:
  void addIssuingOptions(QCommandLineParser &parser) const override {
    addSecretOption(parser, QStringLiteral("pin-file"), QStringLiteral("identity check PIN"));
    parser.addOption(QCommandLineOption(QStringLiteral("birthday"), QStringLiteral("date of birth"),
                                        QStringLiteral("YYYYMMDD")));
  }
  bool prepareIssuing(const QCommandLineParser &parser, SecretSource &secrets,
                      QString *problem) override {
    if (!requireOption(parser, QStringLiteral("birthday"), &birthday_, problem)) return false;
    if (!RegexText::match(birthday_, QStringLiteral("[0-9]{8}"))) {
      *problem = QStringLiteral("--birthday 格式應為 YYYYMMDD");
      return false;
    }
    return readSecret(parser, secrets, QStringLiteral("pin-file"), QStringLiteral("PIN"), &pin_,
                      problem);
  }
  int execute(CliOutput &out) override {
    VAROLib lib;
    GatewaySession session(lib);
    QString status;
    if (!session.openWithStatus(id_, password_, &status)) return kExitFailure;
    if (status.startsWith(u'0')) return failWith(QStringLiteral("目前沒有需要申請的憑證"));
    std::optional<QString> errMsg;
    const int32_t checked = lib.qorIDVerify(id_, pin_, birthday_, &errMsg);
    if (checked != 0) return failWith(messageFor(checked, errMsg), checked);
    const QString path =
        out_.value_or(lib.getSysCfg(QStringLiteral("env.userPfxFilePath")).value_or(QString("")));
    if (const auto problem = IssuedCertificate::saveProblem(lib, path, pfxPassword_)) {
      return failWith(*problem);
    }
    return applyAndSave(lib, out, path);
  }

 private:
  int applyAndSave(VAROLib &lib, CliOutput &out, const QString &path) {
    std::optional<QString> key, cert, errMsg;
    std::optional<CertInfo> record;
    const int32_t code =
        lib.applyCert(lib.getCn().value_or(QString("")), &key, &cert, &record, &errMsg);
    if (code != 0) return failWith(messageFor(code, errMsg), code);
    const IssuedCertificate::Issued issued{cert.value_or(QString("")), key.value_or(QString("")),
                                           record};
    return IssuedCertificate::finish(lib, out, UnfinishedIssuance::Flow::Apply, issued, path,
                                     pfxPassword_, RegexText::folderOf(path));
  }

  QString pin_;
  QString birthday_;
};
}  // namespace

std::unique_ptr<CliCommand> makeApplyCommand() {
  return std::make_unique<ApplyCommand>();
}
