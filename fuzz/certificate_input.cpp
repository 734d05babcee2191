// A certificate from the gateway: base64 of one DER certificate or of a PKCS#7 signedData
// with the chain, then the record and names the client shows. The first byte picks whether
// the rest is the DER (base64-encoded here, so mutations reach the ASN.1 reader), the text
// as received (PEM armour and stray characters must be refused), or a key file's PEM whose
// modulus is read straight from the DER to match it with a certificate.
#include <QByteArray>
#include <QString>

#include "FuzzSupport.h"
#include "pki/CertInfoBuilder.h"
#include "pki/CertificateInput.h"
#include "pki/RsaModulus.h"
#include "pki/X509NameText.h"

namespace {
void describe(X509 *cert) {
  (void)CertInfoBuilder::build(cert);
  (void)X509NameText::oneLine(X509_get_subject_name(cert));
  (void)X509NameText::oneLine(X509_get_issuer_name(cert));
  (void)RsaModulus::ofCertificate(cert);
  if (const auto name = friendlyNameOf(cert)) {
    fuzz::check(name->size() <= 255, "a friendly name fits in 255 bytes");
    fuzz::check(QString::fromUtf8(*name).toUtf8() == *name, "a friendly name is whole UTF-8");
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const QByteArray rest = fuzz::bytesOf(data + 1, size - 1);
  if (data[0] % 3 == 2) {
    (void)RsaModulus::ofPrivateKeyPem(rest);
    return 0;
  }
  const QString text =
      data[0] % 3 == 0 ? QString::fromLatin1(rest.toBase64()) : QString::fromUtf8(rest);
  const auto input = CertificateInput::read(text);
  if (!input) return 0;
  fuzz::check(input->cert() != nullptr, "a read input has a certificate");
  describe(input->cert());
  for (int i = 0; i < sk_X509_num(input->chain()); ++i) describe(sk_X509_value(input->chain(), i));
  return 0;
}
