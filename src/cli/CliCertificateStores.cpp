/*
 * Gives the browser certificate databases their password and reports what was done with each.
 * prepare() stores the password from the option, the stores ask for it through password(), and
 * report() turns the outcomes into output lines, messages and one overall result.
 */
#include "cli/CliCertificateStores.h"

#include "cli/CliCommand.h"
#include "cli/SignedInCommand.h"
#include "platform/nss/NssResultText.h"

namespace {
const QString kOption = QStringLiteral("nss-password-file");
}

void CliCertificateStores::addOption(QCommandLineParser &parser) {
  addSecretOption(parser, kOption,
                  QStringLiteral("password of the browsers' certificate databases"));
}

bool CliCertificateStores::prepare(const QCommandLineParser &parser, SecretSource &secrets,
                                   QString *problem) {
  // Without the option password_ stays unset, which differs from a password that is set but empty.
  if (!parser.isSet(kOption)) return true;
  QString password;
  if (!readSecret(parser, secrets, kOption, QStringLiteral("憑證資料庫密碼"), &password, problem)) {
    return false;
  }
  password_ = password;
  return true;
}

std::optional<QString> CliCertificateStores::password(const NssDatabase &, bool retry) {
  // Offering the same password again could not succeed.
  if (retry) return std::nullopt;  // one password for every database; a wrong one ends here
  return password_;
}

bool CliCertificateStores::report(const NssReport &report, CliOutput &out,
                                  const QString &passwordHint) {
  bool allDone = true;
  for (const NssOutcome &outcome : report) {
    const QString problem = NssResultText::problem(outcome);
    // A single problem makes the whole result false, but the loop goes on so that the other
    // databases are reported too.
    if (!problem.isEmpty()) allDone = false;
    // A browser that has no database yet gets a note, not a line: there is no database.
    if (!outcome.database.found) {
      if (!problem.isEmpty()) CliOutput::error(problem);
      continue;
    }
    // Printed for a database that failed as well; its message follows on the error output.
    out.addLine(QStringLiteral("nss"), NssResultText::cliLine(outcome));
    if (problem.isEmpty()) continue;
    // The hint is added only where a password would help; other failures show their message alone.
    CliOutput::error(outcome.failure == NssFailure::PasswordRequired
                         ? problem + QStringLiteral("（") + passwordHint + QStringLiteral("）")
                         : problem);
  }
  return allDone;
}

bool CliCertificateStores::replaceEarlier(CoreServices &services, const QString &pfxFilePath,
                                          const QString &pfxFilePwd, CliOutput &out) {
  CliCertificateStores prompt;  // no database password on this command: such a one is named
  return report(prompt.stores(services).replaceEarlier(pfxFilePath, pfxFilePwd), out,
                QStringLiteral("請以 varo-cli deploy --nss-password-file 安裝新憑證"));
}
