#pragma once

#include <openssl/pkcs12.h>

#include <QByteArray>
#include <cstdint>
#include <optional>

class SystemLog;

// Attached PKCS#7 signedData over some bytes with the key and certificate of a PKCS#12:
// SHA-1, one signer, the signer's certificate only, no authenticated attributes.
class Pkcs7Signer {
 public:
  // 52601 the PKCS#12 cannot be taken apart, 52603 no key or not the certificate's key,
  // 52605 signing failed. The DER ContentInfo goes to *sign only on success.
  static int32_t sign(const SystemLog &log, PKCS12 *p12, const QByteArray &password,
                      const QByteArray &plainText, std::optional<QByteArray> *sign);
};
