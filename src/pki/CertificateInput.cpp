/*
 * Turns base64 text into an end-entity certificate, its chain and a friendly name. read() tries
 * the decoded bytes first as one DER certificate and, when that fails, as a PKCS#7 signedData from
 * which it picks the end-entity certificate. Either way the result holds its own references, so
 * the decoded bytes and the parsed PKCS#7 can go when read() returns.
 */
#include "pki/CertificateInput.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "common/Codec.h"
#include "pki/X509NameText.h"

namespace {
constexpr qsizetype kMaxFriendlyNameBytes = 255;

ossl::X509Ptr readCertificate(const QByteArray &der) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
  // Failing here is an ordinary outcome, as the same bytes may be a PKCS#7. The mark lets the
  // errors of this parse be dropped while older ones stay queued.
  ERR_set_mark();
  ossl::X509Ptr cert(d2i_X509(nullptr, &p, long(der.size())));
  ERR_pop_to_mark();
  return cert;
}

// The certificates of a signedData, owned by the returned stack; none when there are none.
ossl::X509StackPtr readBundle(const QByteArray &der) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
  ERR_set_mark();
  const ossl::Pkcs7Ptr p7(d2i_PKCS7(nullptr, &p, long(der.size())));
  ERR_pop_to_mark();
  if (!p7 || !PKCS7_type_is_signed(p7.get()) || !p7->d.sign) return nullptr;
  STACK_OF(X509) *certs = p7->d.sign->cert;
  if (sk_X509_num(certs) <= 0) return nullptr;
  ossl::X509StackPtr copy(sk_X509_new_null());
  for (int i = 0; copy && i < sk_X509_num(certs); ++i) {
    X509 *cert = sk_X509_value(certs, i);
    // p7 frees its certificates at the end of this function, so the copy needs a reference to
    // each. One that could not be pushed is not yet the stack's and is given back by hand.
    if (!X509_up_ref(cert)) return nullptr;
    if (!sk_X509_push(copy.get(), cert)) {
      X509_free(cert);
      return nullptr;
    }
  }
  return copy;
}

bool isEndEntity(X509 *cert) {
  int critical = 0;
  const ossl::BasicConstraintsPtr constraints(static_cast<BASIC_CONSTRAINTS *>(
      X509_get_ext_d2i(cert, NID_basic_constraints, &critical, nullptr)));
  // A certificate without the extension does not count as end-entity, nor does one whose extension
  // cannot be decoded.
  return constraints && !constraints->ca;
}

// The last certificate marked cA false; without one, the first, which then stays in the chain.
int endEntityIndex(STACK_OF(X509) * certs) {
  for (int i = sk_X509_num(certs) - 1; i >= 0; --i) {
    if (isEndEntity(sk_X509_value(certs, i))) return i;
  }
  return -1;
}

QByteArray truncatedUtf8(const QString &text, qsizetype maxBytes) {
  QByteArray bytes = text.toUtf8();
  if (bytes.size() <= maxBytes) return bytes;
  // The byte at cut is the first one dropped. With 254 ASCII letters and a two-byte character (256
  // bytes), cut starts at 255 on a continuation byte and steps back to 254, so the character goes
  // whole.
  qsizetype cut = maxBytes;
  while (cut > 0 && (uchar(bytes.at(cut)) & 0xC0) == 0x80) --cut;  // whole characters only
  return bytes.left(cut);
}
}  // namespace

std::optional<QByteArray> friendlyNameOf(const X509 *cert) {
  const QString cn = X509NameText::entry(X509_get_subject_name(cert), NID_commonName);
  if (cn.isEmpty()) return std::nullopt;
  return truncatedUtf8(cn, kMaxFriendlyNameBytes);
}

std::optional<CertificateInput> CertificateInput::read(const QString &b64) {
  const auto der = Codec::base64Decode(b64);
  if (!der || der->isEmpty()) return std::nullopt;
  CertificateInput input;
  input.cert_ = readCertificate(*der);
  if (input.cert_) {
    // An empty stack, so that chain() is not null after a successful read.
    input.chain_.reset(sk_X509_new_null());
    if (!input.chain_) return std::nullopt;
  } else {
    input.chain_ = readBundle(*der);
    if (!input.chain_) return std::nullopt;
    const int index = endEntityIndex(input.chain_.get());
    if (index >= 0) {
      // sk_X509_delete takes the certificate out without freeing it, so the stack's reference
      // passes to cert_.
      input.cert_.reset(sk_X509_delete(input.chain_.get(), index));
    } else {
      X509 *first = sk_X509_value(input.chain_.get(), 0);
      // Here the certificate stays in the chain and is also cert_: two owners, so it needs a
      // second reference.
      if (!X509_up_ref(first)) return std::nullopt;
      input.cert_.reset(first);
    }
  }
  input.friendlyName_ = friendlyNameOf(input.cert_.get());
  return input;
}
