#pragma once

#include <QCommandLineParser>
#include <optional>

#include "cli/CliOutput.h"
#include "cli/SecretSource.h"
#include "platform/nss/NssCertificateStores.h"

class CoreServices;

// The browsers' certificate databases for deploy and undeploy. A database with a password is
// opened only with --nss-password-file; without it, it is refused with a message.
class CliCertificateStores : public NssPasswordPrompt {
 public:
  static void addOption(QCommandLineParser &parser);
  bool prepare(const QCommandLineParser &parser, SecretSource &secrets, QString *problem);

  // The databases, with their passwords asked of this object.
  NssCertificateStores stores(CoreServices &services) { return {services, *this}; }
  // One "nss=<path> status=<status>" line per database; why a database was not done on stderr.
  // False when one was locked or failed, or a browser had no database to take it.
  static bool report(
      const NssReport &report, CliOutput &out,
      const QString &passwordHint = QStringLiteral("請以 --nss-password-file 提供密碼"));
  // After a renewal: the new file in place of the earlier certificate in every browser
  // database that holds one ("nss=<path> status=replaced"); false when one still holds it.
  static bool replaceEarlier(CoreServices &services, const QString &pfxFilePath,
                             const QString &pfxFilePwd, CliOutput &out);

  std::optional<QString> password(const NssDatabase &database, bool retry) override;

 private:
  std::optional<QString> password_;
};
