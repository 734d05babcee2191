/*
 * Shared helpers that let each command report a failure or read an option the same way. Text for a
 * failing code is chosen here, while a missing option only fills the problem text and leaves the
 * printing to the caller.
 */
#include "cli/CliCommand.h"

#include "gateway/ErrorMessages.h"

int failWith(const QString &message, int code) {
  CliOutput::error(message, code);
  return kExitFailure;
}

QString messageFor(int code, const std::optional<QString> &gatewayMessage) {
  if (gatewayMessage && !gatewayMessage->isEmpty()) return *gatewayMessage;
  const QString text = ErrorMessages::lookup(code);
  // A lookup that gives back the code's own digits counts as no text, so 1234 becomes a sentence
  // containing 1234 instead of a bare number.
  if (text == QString::number(code)) return QStringLiteral("不明的錯誤(錯誤代碼 %1)").arg(code);
  return text;
}

bool requireOption(const QCommandLineParser &parser, const QString &name, QString *value,
                   QString *problem) {
  // An option given with an empty value, as in --pfx=, is treated like one left out.
  if (!parser.isSet(name) || parser.value(name).isEmpty()) {
    *problem = QStringLiteral("缺少 --%1").arg(name);
    return false;
  }
  *value = parser.value(name);
  return true;
}

std::optional<QString> optionalValue(const QCommandLineParser &parser, const QString &name) {
  if (!parser.isSet(name)) return std::nullopt;
  return parser.value(name);
}
