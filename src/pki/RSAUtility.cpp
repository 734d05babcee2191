#include "pki/RSAUtility.h"

#include "common/CommonUtility.h"
#include "common/SystemLog.h"
#include "pki/MessageCipher.h"
#include "pki/OpenSslProviders.h"

#include <functional>

namespace {
constexpr int kAesKeyBytes = 16;

QString b64(const QByteArray &bytes) { return QString::fromLatin1(bytes.toBase64()); }

// Values of "" travel bare; "osType" always carries the platform tag under the public key.
ParamMap encryptParams(const std::optional<ParamMap> &params,
                       const std::function<QString(const QString &)> &encrypt) {
  ParamMap out;
  if (params) {
    for (auto it = params->cbegin(); it != params->cend(); ++it) {
      const QString value = it.value().isEmpty() ? QString("") : encrypt(it.value());
      SystemLog::write(QStringLiteral("ecnrypt param %1=%2").arg(it.key(), value));
      out.insert(it.key(), value);
    }
  }
  out.insert(QStringLiteral("osType"), RSAUtility().encryptAndB64WithPublicKey(QStringLiteral("MacOS")));
  return out;
}

// Reads a reply: base64, then the mode's decryption, then Big5. Absent on any failure.
void readReply(const std::optional<QString> &reply,
               const std::function<std::optional<QByteArray>(const QByteArray &)> &decrypt,
               std::optional<QString> *dataOut) {
  if (!reply || reply->isEmpty()) return;
  const auto cipher = CommonUtility().base64Decode(*reply);
  if (!cipher || cipher->isEmpty()) return;
  const auto plain = decrypt(*cipher);
  if (!plain) return;
  const auto text = CommonUtility::decodeBig5(*plain);
  if (text && dataOut) *dataOut = text;
}

int32_t toOutput(const std::optional<QByteArray> &result, QByteArray *dataOut,
                 int32_t *dataOutSize) {
  if (!result) return 1;
  if (dataOut) *dataOut = *result;
  if (dataOutSize) *dataOutSize = int32_t(result->size());
  return 0;
}

QByteArray fromRaw(const unsigned char *data, int32_t size) {
  if (!data || size <= 0) return QByteArray();
  return QByteArray(reinterpret_cast<const char *>(data), size);
}
}  // namespace

RSAUtility::RSAUtility() { OpenSslProviders::ensureLoaded(); }

int32_t RSAUtility::httpPubKeyEncPost(const QString &url, const std::optional<ParamMap> &postParams,
                                      std::optional<QString> *dataOut) const {
  // Without the gateway's key nothing could be read back: no answer, nothing sent.
  if (!MessageCipher::publicKeyAvailable()) return 1;
  const ParamMap wire = encryptParams(postParams, [this](const QString &value) {
    return encryptAndB64WithPublicKey(value);
  });
  std::optional<QString> reply;
  const int32_t code = CommonUtility().httpPost(url, wire, &reply);
  if (code != 0) return code;
  readReply(reply, [](const QByteArray &c) { return MessageCipher::decryptWithPublicKey(c); },
            dataOut);
  return code;
}

int32_t RSAUtility::httpAesEncPost(const QString &url, const QByteArray &aesKey,
                                   const std::optional<ParamMap> &postParams,
                                   std::optional<QString> *dataOut) const {
  if (aesKey.size() < kAesKeyBytes || !MessageCipher::publicKeyAvailable()) return 1;
  const ParamMap wire = encryptParams(postParams, [this, &aesKey](const QString &value) {
    return encryptAndB64WithAes(aesKey, value);
  });
  std::optional<QString> reply;
  const int32_t code = CommonUtility().httpPost(url, wire, &reply);
  if (code != 0) return code;
  readReply(reply,
            [&aesKey](const QByteArray &c) { return MessageCipher::decryptWithAes(aesKey, c); },
            dataOut);
  return code;
}

QString RSAUtility::encryptAndB64WithPublicKey(const QString &text) const {
  if (text.isEmpty()) {
    SystemLog::write(QStringLiteral("encrypt ParamValue is empty"));
    return QString("");
  }
  const auto cipher = MessageCipher::encryptWithPublicKey(text.toUtf8());
  if (!cipher) return QString("");
  SystemLog::write(QStringLiteral("encrypt data Size: %1").arg(cipher->size()));
  const QString encoded = b64(*cipher);
  SystemLog::write(logLine("param after publickey encrypt: %@", encoded));
  return encoded;
}

int32_t RSAUtility::encryptWithPublicKey(const unsigned char *dataIn, int32_t dataInSize,
                                         QByteArray *dataOut, int32_t *dataOutSize) const {
  return toOutput(MessageCipher::encryptWithPublicKey(fromRaw(dataIn, dataInSize)), dataOut,
                  dataOutSize);
}

std::optional<QByteArray> RSAUtility::decryptWithPublicKey(const QByteArray &data) const {
  return MessageCipher::decryptWithPublicKey(data);
}

int32_t RSAUtility::decryptWithPublicKey(const unsigned char *dataIn, int32_t dataInSize,
                                         QByteArray *dataOut, int32_t *dataOutSize) const {
  return toOutput(MessageCipher::decryptWithPublicKey(fromRaw(dataIn, dataInSize)), dataOut,
                  dataOutSize);
}

QString RSAUtility::encryptAndB64WithAes(const QByteArray &aesKey, const QString &dataIn) const {
  const auto cipher = MessageCipher::encryptWithAes(aesKey, dataIn.toUtf8());
  return cipher ? b64(*cipher) : QString("");
}

int32_t RSAUtility::encryptWithAes(const QByteArray &aesKey, const unsigned char *dataIn,
                                   int32_t dataInSize, QByteArray *dataOut,
                                   int32_t *dataOutSize) const {
  return toOutput(MessageCipher::encryptWithAes(aesKey, fromRaw(dataIn, dataInSize)), dataOut,
                  dataOutSize);
}

std::optional<QByteArray> RSAUtility::decryptWithAes(const QByteArray &aesKey,
                                                     const QByteArray &dataIn) const {
  return MessageCipher::decryptWithAes(aesKey, dataIn);
}

int32_t RSAUtility::decryptWithAes(const QByteArray &aesKey, const unsigned char *dataIn,
                                   int32_t dataInSize, QByteArray *dataOut,
                                   int32_t *dataOutSize) const {
  return toOutput(MessageCipher::decryptWithAes(aesKey, fromRaw(dataIn, dataInSize)), dataOut,
                  dataOutSize);
}
