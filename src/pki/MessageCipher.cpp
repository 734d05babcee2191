/*
 * Encrypts and decrypts messages with the gateway's RSA public key and with AES-128-CBC. The RSA
 * methods fetch the key through the transport for each call and build a context from it; the AES
 * pair shares runAes(), which differs only in its direction flag. OpenSSL failures end as an empty
 * optional, and the two decrypt methods also report an empty result that way, so callers cannot
 * tell the two apart.
 */
#include "pki/MessageCipher.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "common/CoreServices.h"
#include "common/SystemLog.h"
#include "common/TransportState.h"
#include "pki/OpenSslErrors.h"
#include "pki/OpenSslTypes.h"

namespace {
constexpr int kAesKeyBytes = 16;

const unsigned char *bytes(const QByteArray &data) {
  return reinterpret_cast<const unsigned char *>(data.constData());
}

// Parsed once per key file and kept by the transport; a missing or unreadable key is logged once.
ossl::PKeyPtr loadPublicKey(TransportState &transport) {
  ossl::PKeyPtr key(transport.gatewayPublicKey());
  // The order matters: the transport is asked for its first report only when the key is missing,
  // so a successful load does not use that report up.
  if (!key && transport.firstReportOfMissingKey()) {
    const SystemLog &log = transport.services().log();
    log.write(QStringLiteral("No rsa found!!"));
    logOpenSslErrors(log, "gateway public key");
  }
  return key;
}

ossl::PKeyCtxPtr publicKeyContext(TransportState &transport) {
  ossl::PKeyPtr key = loadPublicKey(transport);
  if (!key) return nullptr;
  // The context holds its own reference to the key, so the local handle may free its one on
  // return.
  return ossl::PKeyCtxPtr(EVP_PKEY_CTX_new(key.get(), nullptr));
}

// Undoes a private-key operation with the public key: the block is raised to the public exponent
// and its PKCS#1 padding removed. The context is set up anew on each call, so one context can
// serve many blocks.
std::optional<QByteArray> recoverBlock(EVP_PKEY_CTX *ctx, const QByteArray &block) {
  if (EVP_PKEY_verify_recover_init(ctx) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) <= 0) {
    return std::nullopt;
  }
  size_t size = 0;
  // The first call, without a buffer, only asks for the largest possible size. The second call
  // sets size to the real length, which is why out is shrunk afterwards.
  if (EVP_PKEY_verify_recover(ctx, nullptr, &size, bytes(block), size_t(block.size())) <= 0) {
    return std::nullopt;
  }
  QByteArray out(qsizetype(size), Qt::Uninitialized);
  if (EVP_PKEY_verify_recover(ctx, reinterpret_cast<unsigned char *>(out.data()), &size,
                              bytes(block), size_t(block.size())) <= 0) {
    return std::nullopt;
  }
  out.resize(qsizetype(size));
  return out;
}

std::optional<QByteArray> runAes(const QByteArray &key, const QByteArray &input, bool encrypt) {
  if (key.size() < kAesKeyBytes) return std::nullopt;
  ossl::CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
  const QByteArray iv = MessageCipher::initialisationVector();
  // AES-128 reads exactly 16 bytes of the key, so the length check above keeps it inside the array
  // and anything longer is ignored.
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, bytes(key), bytes(iv),
                                encrypt ? 1 : 0) != 1) {
    return std::nullopt;
  }
  // Leaves room for a block of padding. Encrypting 16 bytes gives 32, because a full block is
  // added when the input already ends on a block boundary; 20 bytes also give 32.
  QByteArray out(input.size() + kAesKeyBytes, Qt::Uninitialized);
  int written = 0;
  int last = 0;
  auto *dst = reinterpret_cast<unsigned char *>(out.data());
  // The final call writes behind what the update produced. When decrypting it also checks the
  // padding, so a wrong key usually shows up here as a failure.
  if (EVP_CipherUpdate(ctx.get(), dst, &written, bytes(input), int(input.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), dst + written, &last) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  out.resize(written + last);
  return out;
}
}  // namespace

QByteArray MessageCipher::initialisationVector() {
  // CBC reads one block of 16 bytes from this text, so its length must stay 16.
  return QByteArrayLiteral("7391846025736184");
}

bool MessageCipher::publicKeyAvailable(TransportState &transport) {
  // Goes through the same loading as the ciphers, so this query too can write the one report of a
  // missing key.
  return loadPublicKey(transport) != nullptr;
}

std::optional<QByteArray> MessageCipher::encryptWithPublicKey(TransportState &transport,
                                                              const QByteArray &plain) {
  // PKCS#1 v1.5 padding takes at least 11 bytes of a block: 256 - 11 = 245.
  if (plain.size() > kMaxRsaPlain) return std::nullopt;
  ossl::PKeyCtxPtr ctx = publicKeyContext(transport);
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0) {
    return std::nullopt;
  }
  size_t size = 0;
  if (EVP_PKEY_encrypt(ctx.get(), nullptr, &size, bytes(plain), size_t(plain.size())) <= 0) {
    return std::nullopt;
  }
  QByteArray out(qsizetype(size), Qt::Uninitialized);
  if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &size,
                       bytes(plain), size_t(plain.size())) <= 0) {
    logOpenSslErrors(transport.services().log(), "public-key encryption");
    return std::nullopt;
  }
  out.resize(qsizetype(size));
  return out;
}

std::optional<QByteArray> MessageCipher::decryptWithPublicKey(TransportState &transport,
                                                              const QByteArray &cipher) {
  if (cipher.isEmpty()) return std::nullopt;
  ossl::PKeyCtxPtr ctx = publicKeyContext(transport);
  if (!ctx) return std::nullopt;
  QByteArray out;
  // Each block is recovered separately and the results are joined in order: 512 bytes give blocks
  // at 0 and 256. Fewer bytes than a block at the end are still tried as they are.
  for (qsizetype at = 0; at < cipher.size(); at += kRsaBlock) {
    // A block that does not decrypt adds nothing; the others still count.
    if (auto plain = recoverBlock(ctx.get(), cipher.mid(at, kRsaBlock))) out += *plain;
  }
  // Blocks that failed have left errors in the queue; they must not turn up in the log of a later,
  // unrelated step.
  ERR_clear_error();
  if (out.isEmpty()) return std::nullopt;
  return out;
}

std::optional<QByteArray> MessageCipher::encryptWithAes(const QByteArray &key,
                                                        const QByteArray &plain) {
  return runAes(key, plain, true);
}

std::optional<QByteArray> MessageCipher::decryptWithAes(const QByteArray &key,
                                                        const QByteArray &cipher) {
  // CBC ciphertext is made of whole 16-byte blocks, so 40 bytes (remainder 8) are refused without
  // trying.
  if (cipher.isEmpty() || cipher.size() % kAesKeyBytes != 0) return std::nullopt;
  auto plain = runAes(key, cipher, false);
  // A message that was empty before encryption is one block of padding and decrypts to nothing, so
  // it comes back as no value.
  if (!plain || plain->isEmpty()) return std::nullopt;
  return plain;
}
