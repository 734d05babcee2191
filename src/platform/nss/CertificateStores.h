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
  // that keep no database of their own. The file is only read.
  virtual NssReport install(const QString &pfxFilePath, const QString &pfxFilePwd,
                            const QStringList &browsers) = 0;
  // Removes the certificate with that issuer and hexadecimal serial, and its key.
  virtual NssReport remove(const QString &issuer, const QString &hexSerial,
                           const QStringList &browsers) = 0;
};
