#pragma once

#include <openssl/pkcs12.h>

#include <QByteArray>
#include <optional>

// Older tools derive a PKCS#12 key from each UTF-8 byte of the password widened to one BMP
// character, not from the password's UTF-16 text. Files they made with a non-ASCII password
// open only under that older derivation. We read them that way; we never write them so.
class Pkcs12OlderPassword {
 public:
  // The password text that OpenSSL turns into the older derivation; none for an ASCII
  // password, where both derivations agree.
  static std::optional<QByteArray> of(const QByteArray &utf8Password);
  // The form under which the file's MAC verifies: as given first, then the older one.
  static std::optional<QByteArray> macPassword(PKCS12 *p12, const QByteArray &utf8Password);
  // True when the file's certificates are under RC2 and this OpenSSL cannot load RC2 (the
  // legacy provider is missing): the file cannot be opened whatever the password.
  static bool legacyCipherMissing(PKCS12 *p12);
};
