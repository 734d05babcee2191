#pragma once

#include <openssl/x509.h>

#include <QMap>
#include <QString>

// The certificate-information record of one certificate: names, user id, serial, validity in
// local time and fingerprint.
class CertInfoBuilder {
 public:
  static QMap<QString, QString> build(const X509 *cert);
  // Leading run of ASCII letters and digits; texts that do not start with one come back as given.
  static QString certUserIdFromCn(const QString &cn);
  // Magnitude in upper-case hexadecimal without leading zeros, "-" in front when negative.
  static QString serialText(const ASN1_INTEGER *serial);
  // SHA-1 of the DER encoding, 40 upper-case hexadecimal digits.
  static QString fingerprint(const X509 *cert);
};
