/*
 * Converts between base64 text and plain bytes under an RSA private key or an AES key. The RSA
 * methods use the key the object holds; the AES ones are static, take theirs from the caller and
 * leave the cipher to MessageCipher. Failure comes back as nullopt, except in encryptAesReply,
 * which returns an empty string.
 */
#include "PeerCipher.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <QFile>

#include "common/Codec.h"
#include "pki/MessageCipher.h"

namespace {
// PKCS#1 v1.5 padding takes at least 11 bytes, so a 256-byte block has room for 256 - 11 = 245.
constexpr int kPlainPerBlock = 245;

const unsigned char *bytes(const QByteArray &data) {
  return reinterpret_cast<const unsigned char *>(data.constData());
}
}  // namespace

// The key moves into a shared_ptr, so copies of a PeerCipher share it and the last one frees it.
PeerCipher::PeerCipher(ossl::PKeyPtr privateKey) : key_(privateKey.release(), EVP_PKEY_free) {}

std::optional<PeerCipher> PeerCipher::fromPemFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray pem = file.readAll();
  // The BIO reads pem in place, so pem must outlive it.
  ossl::Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
  ossl::PKeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  if (!key) return std::nullopt;
  return PeerCipher(std::move(key));
}

std::optional<QByteArray> PeerCipher::decryptValue(const QString &b64Value) const {
  const auto cipher = Codec::base64Decode(b64Value);
  if (!cipher || cipher->isEmpty()) return std::nullopt;
  ossl::PKeyCtxPtr ctx(EVP_PKEY_CTX_new(key_.get(), nullptr));
  size_t size = 0;
  if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
      EVP_PKEY_decrypt(ctx.get(), nullptr, &size, bytes(*cipher), size_t(cipher->size())) <= 0) {
    // Entries left in this thread's OpenSSL error queue could mislead a later SSL_get_error.
    ERR_clear_error();
    return std::nullopt;
  }
  QByteArray out(qsizetype(size), Qt::Uninitialized);
  if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &size,
                       bytes(*cipher), size_t(cipher->size())) <= 0) {
    ERR_clear_error();
    return std::nullopt;
  }
  // The first call gave only an upper bound for size; the second set the real plain length.
  out.resize(qsizetype(size));
  return out;
}

std::optional<QString> PeerCipher::encryptReply(const QByteArray &plain) const {
  QByteArray out;
  // 500 bytes make chunks of 245, 245 and 10, hence three blocks; empty input gives an empty
  // string, not nullopt.
  for (qsizetype at = 0; at < plain.size(); at += kPlainPerBlock) {
    const QByteArray chunk = plain.mid(at, kPlainPerBlock);
    ossl::PKeyCtxPtr ctx(EVP_PKEY_CTX_new(key_.get(), nullptr));
    size_t size = 0;
    // With no digest set, signing pads and encrypts the raw chunk itself, without hashing it.
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_sign(ctx.get(), nullptr, &size, bytes(chunk), size_t(chunk.size())) <= 0) {
      return std::nullopt;
    }
    QByteArray block(qsizetype(size), Qt::Uninitialized);
    if (EVP_PKEY_sign(ctx.get(), reinterpret_cast<unsigned char *>(block.data()), &size,
                      bytes(chunk), size_t(chunk.size())) <= 0) {
      return std::nullopt;
    }
    out += block.left(qsizetype(size));
  }
  return QString::fromLatin1(out.toBase64());
}

std::optional<QByteArray> PeerCipher::decryptAesValue(const QByteArray &key,
                                                      const QString &b64Value) {
  const auto cipher = Codec::base64Decode(b64Value);
  if (!cipher) return std::nullopt;
  return MessageCipher::decryptWithAes(key, *cipher);
}

QString PeerCipher::encryptAesReply(const QByteArray &key, const QByteArray &plain) {
  const auto cipher = MessageCipher::encryptWithAes(key, plain);
  return cipher ? QString::fromLatin1(cipher->toBase64()) : QString();
}
