#pragma once

#include <QString>
#include <optional>

// The administrative subcommands. Each returns the exit status; data goes to stdout,
// diagnostics to stderr.
class AdminCommands {
 public:
  explicit AdminCommands(QString dataDir) : dataDir_(std::move(dataDir)) {}

  // The password (first line) and the PIN (second line) come from the file, or from stdin
  // when no file is given; never from the command line.
  int addUser(const QString &id, const QString &birthday, const QString &cn,
              const std::optional<QString> &secretsFile) const;
  int listUsers() const;
  // Opens the renewal window of the user's certificate in force now.
  int openRenewalWindow(const QString &id) const;
  // Two characters of 0-2 fix the user's function status; "auto" derives it again.
  int setStatus(const QString &id, const QString &status) const;
  // Ends every session of the user now; the running gateway refuses their next request.
  int endSessions(const QString &id) const;
  int reset() const;

 private:
  QString dataDir_;
};
