#pragma once

#include <QCommandLineParser>
#include <optional>

#include "cli/CliOutput.h"
#include "cli/SecretSource.h"
#include "platform/nss/NssCertificateStores.h"

// The browsers' certificate databases for deploy and undeploy. A database with a password is
// opened only with --nss-password-file; without it, it is refused with a message.
class CliCertificateStores : public NssPasswordPrompt {
 public:
  static void addOption(QCommandLineParser &parser);
  bool prepare(const QCommandLineParser &parser, SecretSource &secrets, QString *problem);

  CertificateStores &stores() { return stores_; }
  // One "nss=<path> status=<status>" line per database; why a database was not done on stderr.
  // False when one was locked or failed.
  static bool report(const NssReport &report, CliOutput &out);

  std::optional<QString> password(const NssDatabase &database, bool retry) override;

 private:
  std::optional<QString> password_;
  NssCertificateStores stores_{*this};
};
