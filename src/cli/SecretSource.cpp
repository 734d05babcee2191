/*
 * Reads one secret from a file, standard input or the terminal and returns its first line as text.
 * All three routes end in firstLine, which takes its bytes from a callback, so the length limit
 * and the wiping are the same for each. SecretSource::read picks the route and remembers whether
 * "-" has claimed standard input, so one object has to serve all secrets of a run.
 */
#include "cli/SecretSource.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "common/BoundedFile.h"
#include "common/FailureCauseText.h"

namespace {
// A secret is one line; more than this without a line break is not a password file.
constexpr qsizetype kMaxSecretBytes = 4096;

// Reads up to the first line break, at most kMaxSecretBytes; none when the line is longer.
// The buffer is wiped once the text has been taken from it.
std::optional<QString> firstLine(const std::function<int()> &nextByte) {
  QByteArray line;
  // Reserved up front so that appending never reallocates and leaves an unwiped copy behind.
  line.reserve(kMaxSecretBytes + 1);
  int c = 0;
  while ((c = nextByte()) >= 0 && c != '\n' && line.size() <= kMaxSecretBytes) line.append(char(c));
  std::optional<QString> text;
  // A line of 4096 bytes passes; at 4097 the loop has stopped and none is returned. A carriage
  // return counts towards the limit. Empty input gives an empty secret, not none.
  if (line.size() <= kMaxSecretBytes) {
    if (line.endsWith('\r')) line.chop(1);
    text = QString::fromUtf8(line);
  }
  line.fill('\0');
  return text;
}

std::optional<QString> readLineFromStdin() {
  return firstLine([] {
    const int c = fgetc(stdin);
    return c == EOF ? -1 : c;
  });
}

std::optional<QString> readLineFromBytes(QByteArray &bytes) {
  qsizetype at = 0;
  const auto text = firstLine([&bytes, &at] {
    // Cast to unsigned first, since a UTF-8 byte such as 0xE8 could otherwise turn negative and
    // look like the end.
    return at < bytes.size() ? int(static_cast<unsigned char>(bytes.at(at++))) : -1;
  });
  bytes.fill('\0');
  return text;
}

std::optional<QString> ask(const QString &prompt, SecretSource::Echo echo) {
  fprintf(stderr, "%s: ", prompt.toUtf8().constData());
  fflush(stderr);
  if (echo == SecretSource::Echo::On) return readLineFromStdin();
  termios old{};
  tcgetattr(STDIN_FILENO, &old);
  termios quiet = old;
  quiet.c_lflag &= ~tcflag_t(ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  const auto secret = readLineFromStdin();
  tcsetattr(STDIN_FILENO, TCSANOW, &old);
  // The user's Enter was not echoed, so the line is ended here.
  fprintf(stderr, "\n");
  return secret;
}
}  // namespace

std::optional<QString> SecretSource::read(const std::optional<QString> &fileOption,
                                          const QString &prompt, const QString &optionName,
                                          QString *problem, Echo echo) {
  std::optional<QString> secret;
  if (fileOption && *fileOption == QStringLiteral("-")) {
    if (stdinUsed_) {
      *problem = QStringLiteral("只有一個密碼可以由標準輸入讀取 (%1)").arg(optionName);
      return std::nullopt;
    }
    stdinUsed_ = true;
    secret = readLineFromStdin();
  } else if (fileOption) {
    Failure why;
    auto bytes = BoundedFile::read(*fileOption, BoundedFile::Kind::Secret, &why);
    if (!bytes) {
      *problem =
          QStringLiteral("無法讀取 %1 指定的檔案：%2").arg(optionName, FailureCauseText::text(why));
      return std::nullopt;
    }
    secret = readLineFromBytes(*bytes);
  } else if (isatty(STDIN_FILENO) && !stdinUsed_) {
    // Prompting leaves stdinUsed_ unset, so several secrets can be typed in turn.
    secret = ask(prompt, echo);
  } else {
    *problem = QStringLiteral("缺少 %1").arg(optionName);
    return std::nullopt;
  }
  if (!secret) {
    *problem = QStringLiteral("%1 的第一行超過 %2 位元組").arg(optionName).arg(kMaxSecretBytes);
  }
  return secret;
}
