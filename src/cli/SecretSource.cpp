#include "cli/SecretSource.h"

#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QTextStream>
#include <cstdio>

namespace {
QString firstLine(const QByteArray &bytes) {
  QByteArray line = bytes.left(bytes.indexOf('\n') < 0 ? bytes.size() : bytes.indexOf('\n'));
  if (line.endsWith('\r')) line.chop(1);
  return QString::fromUtf8(line);
}

QString readLineFromStdin() {
  QByteArray line;
  int c = 0;
  while ((c = fgetc(stdin)) != EOF && c != '\n') line.append(char(c));
  return firstLine(line);
}

QString askWithoutEcho(const QString &prompt) {
  fprintf(stderr, "%s: ", prompt.toUtf8().constData());
  fflush(stderr);
  termios old{};
  tcgetattr(STDIN_FILENO, &old);
  termios quiet = old;
  quiet.c_lflag &= ~tcflag_t(ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  const QString secret = readLineFromStdin();
  tcsetattr(STDIN_FILENO, TCSANOW, &old);
  fprintf(stderr, "\n");
  return secret;
}
}  // namespace

std::optional<QString> SecretSource::read(const std::optional<QString> &fileOption,
                                          const QString &prompt, const QString &optionName,
                                          QString *problem) {
  if (fileOption && *fileOption == QStringLiteral("-")) {
    if (stdinUsed_) {
      *problem = QStringLiteral("只有一個密碼可以由標準輸入讀取 (%1)").arg(optionName);
      return std::nullopt;
    }
    stdinUsed_ = true;
    return readLineFromStdin();
  }
  if (fileOption) {
    QFile file(*fileOption);
    if (!file.open(QIODevice::ReadOnly)) {
      *problem = QStringLiteral("無法讀取 %1 指定的檔案").arg(optionName);
      return std::nullopt;
    }
    return firstLine(file.readAll());
  }
  if (isatty(STDIN_FILENO) && !stdinUsed_) return askWithoutEcho(prompt);
  *problem = QStringLiteral("缺少 %1").arg(optionName);
  return std::nullopt;
}
