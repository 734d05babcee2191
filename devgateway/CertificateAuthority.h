#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "pki/OpenSslTypes.h"

class SystemLog;

// The gateway's certificate authorities: creating the key material of a fresh data folder
// (TLS CA and server certificate, issuing root and intermediate) and issuing personal
// certificates from requests.
class CertificateAuthority {
 public:
  enum class ReplyFormat { Der, Pkcs7 };
  using NameParts = std::vector<std::pair<QString, QString>>;  // ("C", "TW"), ("CN", ..)

  struct Validity {
    qint64 notBefore = 0;  // seconds since the epoch
    qint64 notAfter = 0;
  };

  // Creates whatever is missing in the keys folder; private keys are owner-only files.
  static bool createMissing(const SystemLog &log, const QString &keysFolder);
  static std::optional<CertificateAuthority> load(const QString &keysFolder);

  // Checks the request (signature, RSA of 2048 bits or more, the one expected common name)
  // and returns the reason in words when it is not acceptable.
  static std::optional<QString> checkRequest(X509_REQ *request, const QString &expectedCn);
  static ossl::X509ReqPtr parseRequest(const QString &strippedPem);

  ossl::X509Ptr issue(X509_REQ *request, const Validity &validity) const;
  // The issued certificate as the reply carries it: DER, or a PKCS#7 bundle with the chain.
  QByteArray replyBytes(X509 *cert, ReplyFormat format) const;
  QString issuerText() const;

  static ossl::X509Ptr readCert(const QString &path);
  static ossl::X509Ptr certFromDer(const QByteArray &der);
  static QByteArray der(X509 *cert);

 private:
  CertificateAuthority() = default;
  std::shared_ptr<X509> root_;
  std::shared_ptr<X509> intermediate_;
  std::shared_ptr<EVP_PKEY> intermediateKey_;
};
