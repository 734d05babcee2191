#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "pki/OpenSslTypes.h"

// The gateway's half of the message ciphers: it decrypts public-key values with its private
// key and encrypts replies with it (PKCS#1 v1.5 type 1, 245 bytes per 256-byte block).
class PeerCipher {
 public:
  explicit PeerCipher(ossl::PKeyPtr privateKey);
  static std::optional<PeerCipher> fromPemFile(const QString &path);

  // A form value (base64 of one RSA block) back to its plain bytes.
  std::optional<QByteArray> decryptValue(const QString &b64Value) const;
  // Reply bytes as consecutive private-key blocks, then base64.
  std::optional<QString> encryptReply(const QByteArray &plain) const;

  static std::optional<QByteArray> decryptAesValue(const QByteArray &key, const QString &b64Value);
  static QString encryptAesReply(const QByteArray &key, const QByteArray &plain);

 private:
  std::shared_ptr<EVP_PKEY> key_;
};
