#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "pki/OpenSslTypes.h"

// Opens a PKCS#12 file with its password (UTF-8 bytes) and takes it apart.
class Pkcs12Reader {
 public:
  struct Contents {
    ossl::PKeyPtr key;
    ossl::X509Ptr cert;  // the certificate of the key
    ossl::X509StackPtr chain;
  };

  // 52301 unreadable, empty, over the size bound, not DER PKCS#12, or asking for more work
  // than any real file (Pkcs12WorkBound); 52303 the MAC does not verify (or is absent);
  // 52403 the contents cannot be decrypted or hold no certificate for the key; 52405 they are
  // under RC2 and this OpenSSL has no legacy provider. On 0 the
  // verified structure and its contents are handed out.
  static int32_t open(const QString &path, const QByteArray &password, ossl::Pkcs12Ptr *p12,
                      Contents *contents);
  // Key and certificate may be missing from a file that is otherwise sound. A password that
  // does not open it is tried again in its older form (Pkcs12OlderPassword).
  static std::optional<Contents> takeApart(PKCS12 *p12, const QByteArray &password);

 private:
  static std::optional<Contents> takeApartAs(PKCS12 *p12, const QByteArray &password);
};
