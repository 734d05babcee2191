/*
 * Runs one command of the command-line client in two parsing passes. The first takes the global
 * options and stops at the command's name; the second gives the remaining arguments to a parser
 * holding that command's own options. Global settings reach the context before the command is
 * looked up. The command then reads its secrets in prepare() and does its work in execute(), whose
 * result is the exit code. Errors in either pass end in usage().
 */
#include "cli/CliApp.h"

#include <cstdio>

#include "cli/CliCommand.h"

// Declared here rather than in a header: each signature must match its definition in the command's
// source, or the program does not link. A new command needs a line here and one in allCommands().
std::unique_ptr<CliCommand> makeCheckVersionCommand();
std::unique_ptr<CliCommand> makeStatusCommand();
std::unique_ptr<CliCommand> makeApplyCommand();
std::unique_ptr<CliCommand> makeRenewCommand();
std::unique_ptr<CliCommand> makeShowCommand();
std::unique_ptr<CliCommand> makeInfoCommand();
std::unique_ptr<CliCommand> makePasswdCommand();
std::unique_ptr<CliCommand> makeAgreementCommand();
std::unique_ptr<CliCommand> makeDeployCommand();
std::unique_ptr<CliCommand> makeUndeployCommand();
std::unique_ptr<CliCommand> makeDueCommand();

// Builds new command objects on each call, so the help and the run share no state. The order is
// that of the help list.
std::vector<std::unique_ptr<CliCommand>> allCommands() {
  std::vector<std::unique_ptr<CliCommand>> commands;
  commands.push_back(makeCheckVersionCommand());
  commands.push_back(makeStatusCommand());
  commands.push_back(makeApplyCommand());
  commands.push_back(makeRenewCommand());
  commands.push_back(makeShowCommand());
  commands.push_back(makeInfoCommand());
  commands.push_back(makePasswdCommand());
  commands.push_back(makeDeployCommand());
  commands.push_back(makeUndeployCommand());
  commands.push_back(makeDueCommand());
  commands.push_back(makeAgreementCommand());
  return commands;
}

namespace {
void printText(const QString &text) {
  // Written as UTF-8 whatever the locale says.
  const QByteArray bytes = text.toUtf8();
  fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

int usage(const QString &problem) {
  CliOutput::error(problem + QStringLiteral("；請見 varo-cli --help"));
  return kExitUsage;
}

void addGlobalOptions(QCommandLineParser &parser) {
  parser.setApplicationDescription(QStringLiteral("VARO command-line client"));
  parser.addHelpOption();
  parser.addOption({QStringLiteral("gateway"),
                    QStringLiteral("gateway base URL (VARO_GATEWAY_URL)"), QStringLiteral("URL")});
  parser.addOption({QStringLiteral("gateway-key"),
                    QStringLiteral("gateway RSA public key, PEM (VARO_GATEWAY_KEY)"),
                    QStringLiteral("FILE")});
  parser.addOption({QStringLiteral("ca-file"),
                    QStringLiteral("TLS trust anchors, PEM (VARO_CA_FILE)"),
                    QStringLiteral("FILE")});
  parser.addOption({QStringLiteral("json"), QStringLiteral("print one JSON object")});
  parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("the command to run"));
  // Options after the command are left for its own parser. With "--json apply --birthday
  // 19800101", json is global and the rest is apply, --birthday and 19800101; in "apply --json"
  // the option would go to the parser of apply.
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
}

QString globalHelp(const QCommandLineParser &parser) {
  QString text = parser.helpText() + QStringLiteral("\nCommands:\n");
  for (const auto &command : allCommands()) {
    // A negative width pads on the right: "apply" gets nine blanks to fill 14 columns, so the
    // summaries line up.
    text += QStringLiteral("  %1  %2\n").arg(command->name(), -14).arg(command->summary());
  }
  return text;
}

void applySettings(const QCommandLineParser &parser, ClientContext &context) {
  if (parser.isSet(QStringLiteral("gateway")))
    context.setGatewayUrl(parser.value(QStringLiteral("gateway")));
  if (parser.isSet(QStringLiteral("gateway-key"))) {
    context.setGatewayKeyFile(parser.value(QStringLiteral("gateway-key")));
  }
  if (parser.isSet(QStringLiteral("ca-file")))
    context.setCaFile(parser.value(QStringLiteral("ca-file")));
}

int runCommand(CliCommand &command, const QStringList &args, bool json, ClientContext &context) {
  QCommandLineParser parser;
  parser.setApplicationDescription(command.summary());
  parser.addHelpOption();
  command.addOptions(parser);
  // QCommandLineParser takes the first entry as the program's name and skips it. Without this
  // entry the first real argument would be lost.
  if (!parser.parse(QStringList{QStringLiteral("varo-cli ") + command.name()} + args)) {
    return usage(parser.errorText());
  }
  // Answered before prepare(), so asking for help never leads to a question for a password.
  if (parser.isSet(QStringLiteral("help"))) {
    printText(parser.helpText());
    return kExitOk;
  }
  if (!parser.positionalArguments().isEmpty()) {
    return usage(QStringLiteral("多餘的參數 %1").arg(parser.positionalArguments().first()));
  }
  SecretSource secrets;
  QString problem;
  // A refusal here counts as wrong usage; the command's own exit codes begin with execute().
  if (!command.prepare(parser, secrets, &problem)) return usage(problem);
  CliOutput out(json);
  return command.execute(out, context);
}
}  // namespace

int CliApp::run(const QStringList &arguments) {
  QCommandLineParser parser;
  addGlobalOptions(parser);
  if (!parser.parse(arguments)) return usage(parser.errorText());
  const QStringList rest = parser.positionalArguments();
  if (parser.isSet(QStringLiteral("help")) || rest.isEmpty()) {
    printText(globalHelp(parser));
    // Both cases print the same help, but a missing command is an error while a requested --help
    // is a success.
    return rest.isEmpty() && !parser.isSet(QStringLiteral("help")) ? kExitUsage : kExitOk;
  }
  applySettings(parser, context_);
  for (const auto &command : allCommands()) {
    if (command->name() == rest.first()) {
      // mid(1) drops the command's name, which runCommand() puts back in its own form.
      return runCommand(*command, rest.mid(1), parser.isSet(QStringLiteral("json")), context_);
    }
  }
  return usage(QStringLiteral("不明的指令 %1").arg(rest.first()));
}
