/*
 * Signs bytes with the key from a PKCS#12 and returns the signature as DER with the content
 * inside. sign() takes the container apart, checks the key, adds signer, certificate and content
 * to an empty structure, and finish() then streams the text through OpenSSL's digest and completes
 * the signature.
 */
#include "pki/Pkcs7Signer.h"

#include <openssl/err.h>

#include "common/ResultCodes.h"
#include "pki/OpenSslErrors.h"
#include "pki/OpenSslTypes.h"
#include "pki/Pkcs12Reader.h"

namespace {
// A missing key or certificate counts as no match; errors of the comparison are dropped from the
// queue.
bool keyMatches(X509 *cert, EVP_PKEY *key) {
  if (!cert || !key) return false;
  ERR_set_mark();
  const bool matches = X509_check_private_key(cert, key) == 1;
  ERR_pop_to_mark();
  return matches;
}

// Without authenticated attributes the RSA signature goes straight over the content's digest.
bool finish(PKCS7 *p7, const QByteArray &plainText) {
  const ossl::Bio content(PKCS7_dataInit(p7, nullptr));
  if (!content) return false;
  // Writing zero bytes does not report success, so empty text skips the write and is signed as
  // empty content.
  if (!plainText.isEmpty() && BIO_write(content.get(), plainText.constData(),
                                        int(plainText.size())) != int(plainText.size())) {
    return false;
  }
  (void)BIO_flush(content.get());
  // Takes the digest gathered by the chain, so the whole text must have been written before.
  return PKCS7_dataFinal(p7, content.get()) == 1;
}

std::optional<QByteArray> der(PKCS7 *p7) {
  unsigned char *raw = nullptr;
  const int length = i2d_PKCS7(p7, &raw);
  const ossl::Bytes bytes(raw);
  if (length <= 0) return std::nullopt;
  return QByteArray(reinterpret_cast<const char *>(bytes.get()), length);
}
}  // namespace

int32_t Pkcs7Signer::sign(const SystemLog &log, PKCS12 *p12, const QByteArray &password,
                          const QByteArray &plainText, std::optional<QByteArray> *sign) {
  const auto contents = Pkcs12Reader::takeApart(p12, password);
  if (!contents) return rc::kSignParseFailed;
  const ossl::Pkcs7Ptr p7(PKCS7_new());
  if (!p7 || !PKCS7_set_type(p7.get(), NID_pkcs7_signed)) return rc::kSignFinishFailed;
  // Tested ahead of signing so that a wrong key gets its own code.
  if (!keyMatches(contents->cert.get(), contents->key.get())) return rc::kSignKeyMismatch;
  // The order counts: the type has to be set before a signer is added, and the content must exist
  // before finish() opens the chain on it.
  if (!PKCS7_add_signature(p7.get(), contents->cert.get(), contents->key.get(), EVP_sha1()) ||
      !PKCS7_add_certificate(p7.get(), contents->cert.get()) ||
      !PKCS7_content_new(p7.get(), NID_pkcs7_data) || !finish(p7.get(), plainText)) {
    logOpenSslErrors(log, "PKCS#7 signature");
    return rc::kSignFinishFailed;
  }
  const auto bytes = der(p7.get());
  if (!bytes) return rc::kSignFinishFailed;
  if (sign) *sign = *bytes;
  return rc::kOk;
}
