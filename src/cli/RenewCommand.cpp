#include "cli/CliCommand.h"
#include "cli/CliFlowHost.h"
#include "cli/GatewaySession.h"
#include "cli/SignedInCommand.h"
#include "flows/CertificateFlows.h"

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
    oldPfx_ = optionalValue(parser, QStringLiteral("old-pfx"));
    return !oldPfx_ || readSecret(parser, secrets, QStringLiteral("old-pfx-password-file"),
                                  QStringLiteral("舊憑證檔密碼"), &oldPassword_, problem);
  }
  int execute(CliOutput &out, ClientContext &context) override {
    VAROLib &lib = context.gateway();
    GatewaySession session(lib);
    QString status;
    if (!session.openWithStatus(id_, password_, &status)) return kExitFailure;
    CliFlowHost host(
        lib, out, {UnfinishedIssuance::Flow::Renew, {}, pfxPassword_, out_, oldPfx_, oldPassword_});
    CertificateFlows(lib, host).renew(lib.getCn().value_or(QString("")), status);
    return host.exitCode();
  }

 private:
  std::optional<QString> oldPfx_;
  QString oldPassword_;
};
}  // namespace

std::unique_ptr<CliCommand> makeRenewCommand() {
  return std::make_unique<RenewCommand>();
}
