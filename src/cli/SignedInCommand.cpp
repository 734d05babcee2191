/*
 * Registers and reads the options shared by commands that sign in and by those that also issue a
 * certificate. Preparation runs inwards: prepare calls prepareCommand, which for issuing commands
 * calls prepareIssuing, and the first failure ends it with a message in *problem. The shared
 * secrets are read on the way back, so the terminal asks for the derived command's own secrets
 * first, then the new file's password and last the sign-in password.
 */
#include "cli/SignedInCommand.h"

#include <QFileInfo>

void addSecretOption(QCommandLineParser &parser, const QString &name, const QString &description) {
  parser.addOption(QCommandLineOption(
      name, description + QStringLiteral(" (first line; - = stdin)"), QStringLiteral("FILE")));
}

bool readSecret(const QCommandLineParser &parser, SecretSource &secrets, const QString &name,
                const QString &prompt, QString *secret, QString *problem) {
  const auto value =
      secrets.read(optionalValue(parser, name), prompt, QStringLiteral("--") + name, problem);
  // On failure *secret keeps its old value.
  if (!value) return false;
  *secret = *value;
  return true;
}

void SignedInCommand::addOptions(QCommandLineParser &parser) const {
  parser.addOption(QCommandLineOption(QStringLiteral("id"), QStringLiteral("identity number"),
                                      QStringLiteral("ID")));
  addSecretOption(parser, QStringLiteral("password-file"), QStringLiteral("sign-in password"));
  addCommandOptions(parser);
}

bool SignedInCommand::prepare(const QCommandLineParser &parser, SecretSource &secrets,
                              QString *problem) {
  if (!requireOption(parser, QStringLiteral("id"), &id_, problem)) return false;
  id_ = id_.toUpper().trimmed();  // as the desktop client normalises it
  // Runs before the password is read, so a bad option is reported without asking for the password
  // first.
  if (!prepareCommand(parser, secrets, problem)) return false;
  return readSecret(parser, secrets, QStringLiteral("password-file"), QStringLiteral("密碼"),
                    &password_, problem);
}

void IssuingCommand::addCommandOptions(QCommandLineParser &parser) const {
  addIssuingOptions(parser);
  addSecretOption(parser, QStringLiteral("pfx-password-file"),
                  QStringLiteral("password of the new certificate file"));
  parser.addOption(QCommandLineOption(QStringLiteral("out"), QStringLiteral("new certificate file"),
                                      QStringLiteral("PATH")));
  parser.addOption(QCommandLineOption(QStringLiteral("accept-agreement"),
                                      QStringLiteral("accept the user agreement")));
}

bool IssuingCommand::prepareCommand(const QCommandLineParser &parser, SecretSource &secrets,
                                    QString *problem) {
  // Refused before any secret is read.
  if (!parser.isSet(QStringLiteral("accept-agreement"))) {
    *problem = QStringLiteral("需同意使用者約定條款 (--accept-agreement)");
    return false;
  }
  out_ = optionalValue(parser, QStringLiteral("out"));
  // A bare file name means the current folder, as for any command-line tool.
  if (out_ && !out_->trimmed().isEmpty()) out_ = QFileInfo(*out_).absoluteFilePath();
  return prepareIssuing(parser, secrets, problem) &&
         readSecret(parser, secrets, QStringLiteral("pfx-password-file"),
                    QStringLiteral("新憑證檔密碼"), &pfxPassword_, problem);
}
