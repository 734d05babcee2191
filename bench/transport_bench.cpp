// One request's client-side work in each cipher mode, without the network: build and encrypt
// the form, encode it, then decrypt, decode and parse a reply.
#include <benchmark/benchmark.h>

#include <QStringEncoder>

#include "PeerCipher.h"
#include "common/CommonUtility.h"
#include "common/CoreServices.h"
#include "common/GatewaySettings.h"
#include "common/TransportState.h"
#include "pki/MessageCipher.h"
#include "pki/RSAUtility.h"
#include "support/TestKeys.h"

namespace {
// Sixteen characters, so it has the length of an AES-128 key. The peer encrypts the session reply
// with it and readReply decrypts with the same one.
const QByteArray kKey = "K7mQ2xV9pL4sT8wZ";
const QString kReply =
    "<Root><rtnCode>0</rtnCode><rtnMsg>成功</rtnMsg><fnStatus>10</fnStatus>"
    "<certCount>1</certCount><effectCertCount>1</effectCertCount></Root>";

QByteArray big5(const QString &text) {
  return QStringEncoder("Big5")(text);
}

// Undoes the wire form in reverse order: Base64, then the cipher, then Big5, then the XML parse
// that also pulls out code and message. The session flag must match how wire was encrypted,
// because the two modes use different keys.
void readReply(const CommonUtility &util, const RSAUtility &pki, const QString &wire,
               bool session) {
  const auto cipher = util.base64Decode(wire);
  const auto plain =
      session ? pki.decryptWithAes(kKey, *cipher) : pki.decryptWithPublicKey(*cipher);
  std::optional<QString> code, msg;
  auto doc = util.getXmlDoc(CommonUtility::decodeBig5(*plain), &code, &msg);
  benchmark::DoNotOptimize(doc.get());
}

void PublicKeyRequest(benchmark::State &state) {
  CoreServices services;
  GatewaySettings settings;
  settings.setPublicKeyFile(TestKeys::get().gatewayPublic);
  TransportState transport(settings, services);
  const RSAUtility pki(transport);
  const CommonUtility util(transport);
  const auto peer = PeerCipher::fromPemFile(TestKeys::get().gatewayPrivate);
  // Encrypted once before the loop, so the gateway's side of the work stays out of the measured
  // time.
  const QString wire = *peer->encryptReply(big5(kReply));
  for (auto _ : state) {
    ParamMap params{{"id", "A123456789"}, {"pwd", "Passw0rd!"}};
    // Replaces each value in place, while the parameter names stay in plain text.
    for (auto &value : params) value = pki.encryptAndB64WithPublicKey(value);
    // Added after the loop, since an entry already in the map would be encrypted twice.
    params.insert("osType", pki.encryptAndB64WithPublicKey("MacOS"));
    benchmark::DoNotOptimize(util.getHttpSendData(params));
    readReply(util, pki, wire, false);
  }
}
BENCHMARK(PublicKeyRequest);

void SessionKeyRequest(benchmark::State &state) {
  CoreServices services;
  GatewaySettings settings;
  settings.setPublicKeyFile(TestKeys::get().gatewayPublic);
  TransportState transport(settings, services);
  const RSAUtility pki(transport);
  const CommonUtility util(transport);
  const QString wire = PeerCipher::encryptAesReply(kKey, big5(kReply));
  for (auto _ : state) {
    ParamMap params{{"cn", "A123456789-00"}};
    for (auto &value : params) value = pki.encryptAndB64WithAes(kKey, value);
    // Goes under the gateway's public key even here, where the other values use the session key.
    params.insert("osType", pki.encryptAndB64WithPublicKey("MacOS"));
    benchmark::DoNotOptimize(util.getHttpSendData(params));
    readReply(util, pki, wire, true);
  }
}
BENCHMARK(SessionKeyRequest);
}  // namespace

BENCHMARK_MAIN();
