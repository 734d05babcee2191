/*
 * Makes an RSA key and a certificate request signed with it, both as PEM text. create() checks the
 * name, generates the key, fills and signs the request, and stores the key file before it hands
 * the request out. Each OpenSSL step that fails ends the run with its own log context and a result
 * code. The helpers return null or nothing on failure and leave the logging to create().
 */
#include "pki/CsrBuilder.h"

#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "common/ResultCodes.h"
#include "pki/KeyFiles.h"
#include "pki/OpenSslErrors.h"
#include "pki/OpenSslProviders.h"
#include "pki/OpenSslTypes.h"

namespace {
constexpr int kMaxCnLength = 64;
// Beyond OpenSSL's own limit a key could not be used, and generating it would take for ever.
constexpr int32_t kMaxKeyBits = OPENSSL_RSA_MAX_MODULUS_BITS;

ossl::PKeyPtr generate(EVP_PKEY_CTX *ctx, int32_t bits) {
  // Checked before OpenSSL is asked for anything: zero and negative lengths fail here, as do those
  // above the limit.
  if (bits <= 0 || bits > kMaxKeyBits) return nullptr;
  const ossl::BignumPtr exponent(BN_new());
  if (!exponent || !BN_set_word(exponent.get(), RSA_F4)) return nullptr;
  // The init call must come first, since the two settings apply to a context prepared for key
  // generation. The set1 call leaves the exponent with its handle here, which still frees it.
  if (EVP_PKEY_keygen_init(ctx) <= 0 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, bits) <= 0 ||
      EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, exponent.get()) <= 0) {
    return nullptr;
  }
  EVP_PKEY *key = nullptr;
  if (EVP_PKEY_keygen(ctx, &key) <= 0) return nullptr;
  return ossl::PKeyPtr(key);
}

std::optional<QByteArray> bioText(BIO *bio) {
  char *data = nullptr;
  // The pointer leads into the BIO's own buffer, so the text is copied into the QByteArray before
  // the caller's handle frees the BIO.
  const long length = BIO_get_mem_data(bio, &data);
  if (length <= 0 || !data) return std::nullopt;
  return QByteArray(data, length);
}

// Logs the queued OpenSSL errors under the step's name and passes the code through, so that a
// failing step is a single return.
int32_t failed(const SystemLog &log, const char *step, int32_t code) {
  logOpenSslErrors(log, step);
  return code;
}

// Unencrypted PKCS#8 ("PRIVATE KEY").
std::optional<QByteArray> privateKeyPem(EVP_PKEY *key) {
  const ossl::Bio bio(BIO_new(BIO_s_mem()));
  if (!bio ||
      !PEM_write_bio_PKCS8PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)) {
    return std::nullopt;
  }
  return bioText(bio.get());
}

std::optional<QByteArray> requestPem(X509_REQ *req) {
  const ossl::Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || !PEM_write_bio_X509_REQ(bio.get(), req)) return std::nullopt;
  return bioText(bio.get());
}

// Version 1 (field 0), the public key, and the subject as one commonName RDN in UTF8String.
bool fillRequest(X509_REQ *req, EVP_PKEY *key, const QString &cn) {
  // acceptableName() has let only ASCII through, so these Latin-1 bytes are also valid UTF-8, as
  // the string type below requires.
  const QByteArray value = cn.toLatin1();
  return X509_REQ_set_version(req, X509_REQ_VERSION_1) && X509_REQ_set_pubkey(req, key) &&
         X509_NAME_add_entry_by_NID(
             X509_REQ_get_subject_name(req), NID_commonName, V_ASN1_UTF8STRING,
             reinterpret_cast<const unsigned char *>(value.constData()), int(value.size()), -1, 0);
}
}  // namespace

bool CsrBuilder::acceptableName(const QString &cn) {
  if (cn.isEmpty() || cn.size() > kMaxCnLength) return false;
  for (const QChar c : cn) {
    // Tests UTF-16 units, so both halves of a surrogate pair are refused too.
    if (c.unicode() > 0x7F) return false;
  }
  return true;
}

int32_t CsrBuilder::create(const SystemLog &log, const QString &cn, int32_t keyLength,
                           std::optional<QString> *csr, std::optional<QString> *privateKey) {
  // The same code stands for an empty name, one over 64 characters and one with characters beyond
  // ASCII.
  if (!acceptableName(cn)) return rc::kCsrEmptyName;
  OpenSslProviders::ensureLoaded();
  const ossl::PKeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  if (!ctx) return failed(log, "key object", rc::kCsrKeyObject);
  const ossl::X509ReqPtr req(X509_REQ_new());
  if (!req) return failed(log, "request object", rc::kCsrRequestObject);
  const ossl::PKeyPtr key = generate(ctx.get(), keyLength);
  if (!key) return failed(log, "key generation", rc::kCsrKeyGeneration);
  const auto keyPem = privateKeyPem(key.get());
  if (!keyPem) return failed(log, "private key PEM", rc::kCsrKeyGeneration);
  // Set before the request is finished, so the caller can hold a key text although a later step
  // returns an error code. The request itself is handed out only on success.
  if (privateKey) *privateKey = QString::fromUtf8(*keyPem);

  if (!fillRequest(req.get(), key.get(), cn)) {
    return failed(log, "request fields", rc::kCsrRequestObject);
  }
  // Signing comes after all fields are set, because the signature covers them; a field changed
  // later would make it invalid. The call returns the signature's length, hence the test for zero
  // or less.
  if (X509_REQ_sign(req.get(), key.get(), EVP_sha256()) <= 0) {
    return failed(log, "request signature", rc::kCsrSign);
  }
  const auto reqPem = requestPem(req.get());
  if (!reqPem) return failed(log, "request PEM", rc::kCsrRequestObject);
  // Without its key file a certificate issued for this request could never be stored
  // (renewal keeps no other copy of the key): no request then.
  if (!KeyFiles::store(log, QString::fromUtf8(*keyPem)))
    return failed(log, "key file", rc::kCsrKeyGeneration);
  if (csr) *csr = QString::fromLatin1(*reqPem);
  return rc::kOk;
}
