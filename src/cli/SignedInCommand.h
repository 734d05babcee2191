#pragma once

#include "cli/CliCommand.h"

// A command that signs in with --id and --password-file.
class SignedInCommand : public CliCommand {
 public:
  void addOptions(QCommandLineParser &parser) const override;
  bool prepare(const QCommandLineParser &parser, SecretSource &secrets, QString *problem) override;

 protected:
  virtual void addCommandOptions(QCommandLineParser &) const {}
  virtual bool prepareCommand(const QCommandLineParser &, SecretSource &, QString *) {
    return true;
  }

  QString id_;
  QString password_;
};

// A command that ends with a new certificate file: --pfx-password-file, --out and the
// agreement, which must be accepted.
class IssuingCommand : public SignedInCommand {
 protected:
  void addCommandOptions(QCommandLineParser &parser) const override;
  bool prepareCommand(const QCommandLineParser &parser, SecretSource &secrets,
                      QString *problem) override;
  virtual void addIssuingOptions(QCommandLineParser &) const {}
  virtual bool prepareIssuing(const QCommandLineParser &, SecretSource &, QString *) {
    return true;
  }

  QString pfxPassword_;
  std::optional<QString> out_;
};

// Adds a secret-file option "--<name> FILE".
void addSecretOption(QCommandLineParser &parser, const QString &name, const QString &description);
// Reads a secret named by an option (file, "-", or the terminal).
bool readSecret(const QCommandLineParser &parser, SecretSource &secrets, const QString &name,
                const QString &prompt, QString *secret, QString *problem);
