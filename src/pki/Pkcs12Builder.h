#pragma once

#include <QByteArray>
#include <optional>

#include "pki/OpenSslTypes.h"

class SystemLog;

// Builds our PKCS#12 files: certificates under pbeWithSHAAnd40BitRC2-CBC, the key under
// pbeWithSHAAnd3-KeyTripleDES-CBC, 2048 iterations each, MAC HMAC-SHA-1 with one iteration.
// Passwords are UTF-8 bytes.
class Pkcs12Builder {
 public:
  // An unencrypted PEM private key; none when the text holds no readable one.
  static ossl::PKeyPtr readPrivateKey(const QByteArray &pem);
  // None when the key does not belong to the certificate, or building fails.
  static ossl::Pkcs12Ptr build(const SystemLog &log, const QByteArray &password,
                               const std::optional<QByteArray> &friendlyName, EVP_PKEY *key,
                               X509 *cert, STACK_OF(X509) * chain);
};
