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
  if (!parser.isSet(kOption)) return true;
  QString password;
  if (!readSecret(parser, secrets, kOption, QStringLiteral("憑證資料庫密碼"), &password, problem)) {
    return false;
  }
  password_ = password;
  return true;
}

std::optional<QString> CliCertificateStores::password(const NssDatabase &, bool retry) {
  if (retry) return std::nullopt;  // one password for every database; a wrong one ends here
  return password_;
}

bool CliCertificateStores::report(const NssReport &report, CliOutput &out) {
  bool allDone = true;
  for (const NssOutcome &outcome : report) {
    const QString problem = NssResultText::problem(outcome);
    // A browser that has no database yet gets a note, not a line: there is no database.
    if (!outcome.database.found) {
      if (!problem.isEmpty()) CliOutput::error(problem);
      continue;
    }
    out.addLine(QStringLiteral("nss"), NssResultText::cliLine(outcome));
    if (problem.isEmpty()) continue;
    allDone = false;
    CliOutput::error(outcome.failure == NssFailure::PasswordRequired
                         ? problem + QStringLiteral("（請以 --nss-password-file 提供密碼）")
                         : problem);
  }
  return allDone;
}
