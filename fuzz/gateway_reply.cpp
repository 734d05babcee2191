// A gateway reply as the client reads it: the body as Big5 text, base64, RSA (public key) or
// AES (session key), Big5 again, XML, then the values and maps the operations take from it.
// The first byte picks the mode: 0 and 1 take the body as sent, 2 and 3 take the plain XML
// and encrypt it first (as the gateway would), so that mutations reach the XML reader.
#include <QByteArray>
#include <optional>

#include "FuzzSupport.h"
#include "common/CommonUtility.h"
#include "common/GatewaySettings.h"
#include "common/TransportState.h"
#include "gateway/ReplyReader.h"
#include "gateway/SysCfgBuilder.h"
#include "pki/MessageCipher.h"
#include "pki/RSAUtility.h"

namespace {
constexpr qsizetype kMaxPlainForRsa = 4 * 245;  // private-key blocks are slow; a few suffice

enum Mode { BodyAes, BodyPublicKey, PlainAes, PlainPublicKey };

// The client's settings and transport (for its gateway key); one each for the whole run.
GatewaySettings &settings() {
  static GatewaySettings values;
  return values;
}
TransportState &transport() {
  static TransportState state(settings(), fuzz::services());
  return state;
}

std::optional<QString> readBody(const QByteArray &body, bool aes) {
  const auto text = CommonUtility::decodeBig5(body);
  if (!text || text->isEmpty()) return std::nullopt;
  const auto cipher = CommonUtility(transport()).base64Decode(*text);
  if (!cipher || cipher->isEmpty()) return std::nullopt;
  const RSAUtility rsa(transport());
  const auto plain =
      aes ? rsa.decryptWithAes(fuzz::sessionKey(), *cipher) : rsa.decryptWithPublicKey(*cipher);
  if (!plain) return std::nullopt;
  return CommonUtility::decodeBig5(*plain);
}

std::optional<QByteArray> bodyFor(const QByteArray &plain, bool aes) {
  if (aes) {
    const auto cipher = MessageCipher::encryptWithAes(fuzz::sessionKey(), plain);
    if (!cipher) return std::nullopt;
    return cipher->toBase64();
  }
  if (plain.size() > kMaxPlainForRsa) return std::nullopt;
  const auto b64 = fuzz::gateway().encryptReply(plain);
  if (!b64) return std::nullopt;
  return b64->toLatin1();
}

void readLikeOperations(const std::optional<QString> &xml) {
  const ReplyReader reply(xml);
  (void)reply.succeeded();
  (void)reply.rtnMsg();
  for (const char *path :
       {"//Root/aeskey", "//Root/sessionId", "//Root/cn", "//Root/fnStatus", "//Root/cert"}) {
    (void)reply.value(QString::fromLatin1(path));
  }
  (void)reply.intValue(QStringLiteral("//Root/certCount"));
  (void)reply.intValue(QStringLiteral("//Root/effectCertCount"));
  (void)reply.map(QStringLiteral("//Root/certInfo"));
  (void)reply.map(QStringLiteral("//Root"));
  if (const auto cfg = SysCfgBuilder::fromReply(xml)) {
    (void)SysCfgBuilder::defaultPfxPath(*cfg, QStringLiteral("A123456789"),
                                        QStringLiteral("王小明"));
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  settings().setPublicKeyFile(fuzz::gatewayPublicKeyPath());
  (void)fuzz::gateway();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const auto mode = Mode(data[0] % 4);
  const QByteArray input = fuzz::bytesOf(data + 1, size - 1);
  const bool aes = mode == BodyAes || mode == PlainAes;
  std::optional<QByteArray> body = input;
  if (mode == PlainAes || mode == PlainPublicKey) body = bodyFor(input, aes);
  if (!body) return 0;
  readLikeOperations(readBody(*body, aes));
  return 0;
}
