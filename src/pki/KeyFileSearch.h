#pragma once

#include <openssl/x509.h>

#include <QByteArray>
#include <QString>
#include <optional>

// Reads key files for one certificate and tells which of them can hold its key. Key files pile
// up, one per request, so a file whose RSA modulus differs from the certificate's is turned
// away from its DER alone, without decoding a key or building anything.
class KeyFileSearch {
 public:
  enum class Verdict {
    Unreadable,  // cannot be read, is not UTF-8 or is empty: not an attempt
    Mismatch,    // another key: the attempt fails as a key of another certificate would
    Candidate,   // worth building with (also any key whose modulus cannot be read cheaply)
  };

  // Without a certificate (or with a non-RSA one) every readable key file is a candidate.
  explicit KeyFileSearch(const X509 *cert);
  Verdict check(const QString &path, QByteArray *pem) const;

 private:
  std::optional<QByteArray> modulus_;
};
