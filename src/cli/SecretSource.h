#pragma once

#include <QString>
#include <optional>

// Secrets come from a file's first line, from standard input ("-", once), or from the
// terminal without echo; never from the command line itself.
class SecretSource {
 public:
  // none with a usage message in *problem when the secret cannot be had.
  std::optional<QString> read(const std::optional<QString> &fileOption, const QString &prompt,
                              const QString &optionName, QString *problem);

 private:
  bool stdinUsed_ = false;
};
