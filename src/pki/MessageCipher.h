#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

class TransportState;

// The gateway's message ciphers: RSA PKCS#1 v1.5 with the gateway's public key (one block per
// value out; 256-byte blocks of the private-key operation back) and AES-128-CBC under the
// session key with the fixed initialisation vector.
class MessageCipher {
 public:
  static constexpr int kRsaBlock = 256;
  static constexpr int kMaxRsaPlain = 245;

  // True when the gateway's public key can be read from the transport's setting.
  static bool publicKeyAvailable(TransportState &transport);
  static std::optional<QByteArray> encryptWithPublicKey(TransportState &transport,
                                                        const QByteArray &plain);
  static std::optional<QByteArray> decryptWithPublicKey(TransportState &transport,
                                                        const QByteArray &cipher);
  // The key is the first 16 bytes of the session key; shorter keys fail.
  static std::optional<QByteArray> encryptWithAes(const QByteArray &key, const QByteArray &plain);
  static std::optional<QByteArray> decryptWithAes(const QByteArray &key, const QByteArray &cipher);

  static QByteArray initialisationVector();
};
