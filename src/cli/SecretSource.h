#pragma once

#include <QString>
#include <optional>

// Secrets come from a file's first line, from standard input ("-", once), or from the
// terminal (without echo unless asked); never from the command line itself.
class SecretSource {
 public:
  enum class Echo { Off, On };
  // none with a usage message in *problem when the secret cannot be had.
  std::optional<QString> read(const std::optional<QString> &fileOption, const QString &prompt,
                              const QString &optionName, QString *problem, Echo echo = Echo::Off);

 private:
  bool stdinUsed_ = false;
};
