#pragma once

#include <QString>
#include <QStringList>

#include "platform/nss/NssDatabase.h"

// The browsers' own certificate stores, beside the deployment pages: what the deployment
// flows call to install a certificate file into the chosen browsers and to take it out again.
class CertificateStores {
 public:
  virtual ~CertificateStores() = default;
  // One outcome per database of the browsers (application identifiers); nothing for browsers
  // that keep no database of their own. The file is only read. Earlier certificates of its
  // subject from its issuer go out of the databases it goes into.
  virtual NssReport install(const QString &pfxFilePath, const QString &pfxFilePwd,
                            const QStringList &browsers) = 0;
  // Removes every certificate of that name (cn) from that issuer, with its key.
  virtual NssReport remove(const QString &issuer, const QString &cn,
                           const QStringList &browsers) = 0;
  // A renewed file: into every database of the supported browsers that holds an earlier
  // certificate of its subject and issuer, in place of it; the others are not reported.
  virtual NssReport replaceEarlier(const QString &pfxFilePath, const QString &pfxFilePwd) = 0;
};
