#pragma once

#include <openssl/x509.h>

#include <QString>

// How the gateway writes certificate values in its replies: the same forms the client reads
// from its own certificate files, so both sides compare equal.
class CertTexts {
 public:
  // "CN=.., OU=.., O=.., L=.., S=.., C=.." with empty parts left out, in this fixed order.
  static QString oneLineName(const X509_NAME *name);
  static QString commonName(const X509_NAME *name);
  // Upper-case hexadecimal without leading zeros.
  static QString serialHex(const X509 *cert);
  // Seconds since the epoch as local time, 14 digits.
  static QString localTime14(qint64 epochSeconds);
  static qint64 epochOf(const ASN1_TIME *time);
};
