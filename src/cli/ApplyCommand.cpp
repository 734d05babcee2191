/*
 * Implements the apply command of the command-line client. The preparing step collects the
 * birthday and then the PIN into members, before any gateway session is opened here. execute()
 * signs in, looks at the status and leaves the application itself to CertificateFlows, which gets
 * the collected values through a CliFlowHost. The host also supplies the exit code.
 */
#include "cli/CliCommand.h"
#include "cli/CliFlowHost.h"
#include "cli/GatewaySession.h"
#include "cli/SignedInCommand.h"
#include "common/RegexText.h"
#include "flows/CertificateFlows.h"

namespace {
// Identity check, application (or the unfinished one), save under the policy, activation.
class ApplyCommand : public IssuingCommand {
 public:
  // The word typed on the command line: CliApp compares it with the first argument and lists it in
  // the help.
  QString name() const override { return QStringLiteral("apply"); }
  QString summary() const override { return QStringLiteral("apply for a certificate and save it"); }

 protected:
  void addIssuingOptions(QCommandLineParser &parser) const override {
    addSecretOption(parser, QStringLiteral("pin-file"), QStringLiteral("identity check PIN"));
    parser.addOption(QCommandLineOption(QStringLiteral("birthday"),
                                        QStringLiteral("date of birth (seen by others in ps)"),
                                        QStringLiteral("YYYYMMDD")));
    addSecretOption(parser, QStringLiteral("birthday-file"),
                    QStringLiteral("date of birth, YYYYMMDD"));
  }
  bool prepareIssuing(const QCommandLineParser &parser, SecretSource &secrets,
                      QString *problem) override {
    // The birthday is read and checked first, so a badly formed one is refused before the PIN is
    // asked for.
    if (!readBirthday(parser, secrets, problem)) return false;
    if (!RegexText::match(birthday_, QStringLiteral("[0-9]{8}"))) {
      *problem = QStringLiteral("--birthday 格式應為 YYYYMMDD");
      return false;
    }
    return readSecret(parser, secrets, QStringLiteral("pin-file"), QStringLiteral("PIN"), &pin_,
                      problem);
  }
  // Personal data: from a file, standard input or the terminal rather than the command line.
  bool readBirthday(const QCommandLineParser &parser, SecretSource &secrets, QString *problem) {
    // The two options exclude each other; giving both is an error rather than one silently
    // winning.
    if (parser.isSet(QStringLiteral("birthday"))) {
      if (parser.isSet(QStringLiteral("birthday-file"))) {
        *problem = QStringLiteral("--birthday 與 --birthday-file 只能擇一");
        return false;
      }
      birthday_ = parser.value(QStringLiteral("birthday"));
      return true;
    }
    // Echo is on, so the date can be seen while it is typed.
    const auto value =
        secrets.read(optionalValue(parser, QStringLiteral("birthday-file")),
                     QStringLiteral("出生日期 (YYYYMMDD)"), QStringLiteral("--birthday-file"),
                     problem, SecretSource::Echo::On);
    if (!value) return false;
    // Blanks or a line end around the date would otherwise count against the eight digits
    // expected.
    birthday_ = value->trimmed();
    return true;
  }
  int execute(CliOutput &out, ClientContext &context) override {
    VAROLib &lib = context.gateway();
    GatewaySession session(lib);
    QString status;
    if (!session.openWithStatus(id_, password_, &status)) return kExitFailure;
    // A status beginning with 0 means there is nothing to apply for, so the command fails here,
    // before the flow starts.
    if (status.startsWith(u'0')) return failWith(QStringLiteral("目前沒有需要申請的憑證"));
    CliFlowHost host(lib, out,
                     {UnfinishedIssuance::Flow::Apply,
                      {id_, pin_, birthday_},
                      pfxPassword_,
                      out_,
                      std::nullopt,
                      {}});
    // The agreement was accepted with --accept-agreement; the identity comes from the options.
    CertificateFlows(lib, host).apply(lib.getCn().value_or(QString("")));
    // The flow's outcome is taken from the host, which has to outlive the call to apply().
    return host.exitCode();
  }

 private:
  QString pin_;
  QString birthday_;
};
}  // namespace

std::unique_ptr<CliCommand> makeApplyCommand() {
  return std::make_unique<ApplyCommand>();
}
