#include "pki/RsaModulus.h"

#include <openssl/asn1.h>
#include <openssl/core_names.h>
#include <openssl/err.h>

#include <cstring>

#include "pki/OpenSslTypes.h"

namespace {
// One DER element of the expected universal tag: its content, and the reader moved past it.
struct DerReader {
  const unsigned char *p;
  long remaining;

  bool next(int tag, const unsigned char **content, long *length) {
    const unsigned char *q = p;
    int actualTag = 0;
    int actualClass = 0;
    const int flags = ASN1_get_object(&q, length, &actualTag, &actualClass, remaining);
    if ((flags & 0x80) || flags == 0x21 || actualClass != V_ASN1_UNIVERSAL || actualTag != tag) {
      return false;
    }
    *content = q;
    remaining -= long(q - p) + *length;
    p = q + *length;
    return true;
  }

  // Steps into a constructed element: the reader then walks its content.
  bool enter(int tag) {
    const unsigned char *content = nullptr;
    long length = 0;
    if (!next(tag, &content, &length)) return false;
    p = content;
    remaining = length;
    return true;
  }

  bool skip(int tag) {
    const unsigned char *content = nullptr;
    long length = 0;
    return next(tag, &content, &length);
  }
};

// rsaEncryption, 1.2.840.113549.1.1.1
constexpr unsigned char kRsaOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01};

bool isRsaAlgorithm(DerReader algorithm) {
  const unsigned char *oid = nullptr;
  long length = 0;
  if (!algorithm.enter(V_ASN1_SEQUENCE) || !algorithm.next(V_ASN1_OBJECT, &oid, &length)) {
    return false;
  }
  return length == long(sizeof kRsaOid) && std::memcmp(oid, kRsaOid, sizeof kRsaOid) == 0;
}

QByteArray withoutLeadingZeros(const unsigned char *bytes, long length) {
  while (length > 0 && *bytes == 0) {
    ++bytes;
    --length;
  }
  return QByteArray(reinterpret_cast<const char *>(bytes), length);
}

// PrivateKeyInfo { version, algorithm, privateKey OCTET STRING { RSAPrivateKey { version,
// modulus, ... } } }
std::optional<QByteArray> modulusOfPkcs8(const unsigned char *der, long length) {
  DerReader reader{der, length};
  if (!reader.enter(V_ASN1_SEQUENCE) || !reader.skip(V_ASN1_INTEGER)) return std::nullopt;
  if (!isRsaAlgorithm(reader) || !reader.skip(V_ASN1_SEQUENCE)) return std::nullopt;
  const unsigned char *octets = nullptr;
  long octetsLength = 0;
  if (!reader.next(V_ASN1_OCTET_STRING, &octets, &octetsLength)) return std::nullopt;
  DerReader key{octets, octetsLength};
  const unsigned char *modulus = nullptr;
  long modulusLength = 0;
  if (!key.enter(V_ASN1_SEQUENCE) || !key.skip(V_ASN1_INTEGER) ||
      !key.next(V_ASN1_INTEGER, &modulus, &modulusLength)) {
    return std::nullopt;
  }
  return withoutLeadingZeros(modulus, modulusLength);
}
}  // namespace

std::optional<QByteArray> RsaModulus::ofPrivateKeyPem(const QByteArray &pem) {
  // Only when the first PEM block is an unencrypted PKCS#8 key, the block a full read takes.
  static const QByteArray kBegin = QByteArrayLiteral("-----BEGIN PRIVATE KEY-----");
  static const QByteArray kEnd = QByteArrayLiteral("-----END PRIVATE KEY-----");
  const qsizetype begin = pem.indexOf(kBegin);
  if (begin < 0 || pem.indexOf("-----BEGIN ") != begin) return std::nullopt;
  const qsizetype body = begin + kBegin.size();
  const qsizetype end = pem.indexOf(kEnd, body);
  if (end < 0) return std::nullopt;
  // Qt's decoder skips the line breaks; anything odd fails the DER walk below.
  const QByteArray der =
      QByteArray::fromBase64(QByteArray::fromRawData(pem.constData() + body, end - body));
  ERR_set_mark();  // a damaged key file is no error worth keeping
  auto modulus =
      modulusOfPkcs8(reinterpret_cast<const unsigned char *>(der.constData()), long(der.size()));
  ERR_pop_to_mark();
  return modulus;
}

std::optional<QByteArray> RsaModulus::ofCertificate(const X509 *cert) {
  const EVP_PKEY *key = cert ? X509_get0_pubkey(cert) : nullptr;
  if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) return std::nullopt;
  BIGNUM *raw = nullptr;
  if (!EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &raw)) return std::nullopt;
  const ossl::BignumPtr n(raw);
  QByteArray bytes(BN_num_bytes(n.get()), Qt::Uninitialized);
  BN_bn2bin(n.get(), reinterpret_cast<unsigned char *>(bytes.data()));
  return bytes;
}
