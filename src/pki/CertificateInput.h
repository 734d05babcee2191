#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "pki/OpenSslTypes.h"

// A certificate received from the gateway: base64 of one DER certificate, or of a PKCS#7
// signedData carrying the end-entity certificate and its chain.
class CertificateInput {
 public:
  // None when the text is neither a certificate nor a PKCS#7 with at least one certificate.
  static std::optional<CertificateInput> read(const QString &b64);

  X509 *cert() const { return cert_.get(); }
  STACK_OF(X509) * chain() const { return chain_.get(); }
  // UTF-8 of the subject's first commonName, at most 255 bytes; none without one.
  const std::optional<QByteArray> &friendlyName() const { return friendlyName_; }

 private:
  ossl::X509Ptr cert_;
  ossl::X509StackPtr chain_;
  std::optional<QByteArray> friendlyName_;
};

// Friendly name of a file's end-entity certificate: its first commonName, none without one.
std::optional<QByteArray> friendlyNameOf(const X509 *cert);
