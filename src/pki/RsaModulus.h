#pragma once

#include <openssl/x509.h>

#include <QByteArray>
#include <optional>

// The RSA modulus as unsigned big-endian bytes without leading zeros: a cheap way to tell
// whether a key file can belong to a certificate before building anything with it.
class RsaModulus {
 public:
  // Of an unencrypted PKCS#8 PEM ("PRIVATE KEY") RSA key, read straight from the DER;
  // none for any other text.
  static std::optional<QByteArray> ofPrivateKeyPem(const QByteArray &pem);
  // Of the certificate's public key; none when it is not RSA.
  static std::optional<QByteArray> ofCertificate(const X509 *cert);
};
