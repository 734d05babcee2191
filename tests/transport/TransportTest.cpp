// The encrypted form post against a small HTTPS server that decrypts what arrives.
#include <gtest/gtest.h>

#include <QStringEncoder>

#include "PeerCipher.h"
#include "common/CommonUtility.h"
#include "common/CoreServices.h"
#include "common/GatewaySettings.h"
#include "common/TransportState.h"
#include "gateway/VAROLib.h"
#include "support/LogCapture.h"
#include "support/TestHttpsServer.h"
#include "support/TestKeys.h"

namespace {
// Its 16 ASCII characters become 16 bytes in UTF-8, the length of an AES-128 key. The fixture and
// the client must use the same value, or replies and form values would not decrypt.
const QString kAesKey = "K7rB4wH2eL4sR4eF";

// Calling the encoder gives a lazy result that still refers to it; the conversion to QByteArray in
// the return runs while the encoder is alive.
QByteArray big5(const QString &text) {
  QStringEncoder encoder("Big5");
  return encoder(text);
}

// Puts the real client library against a local server, with the peer playing the gateway. Member
// order matters: the transport is built from the settings and services, and the library from the
// transport, so each must be declared after what it uses.
class Transport : public ::testing::Test {
 protected:
  void SetUp() override { server.applyGatewaySettings(settings); }

  // Replies with the given XML, encrypted for the mode the request path implies.
  void replyWith(const QString &xml, bool sessionMode) {
    // The lambda holds the XML by value because it runs later, when a request arrives. If
    // public-key encryption fails, the body is empty instead of the test crashing.
    server.setHandler([this, xml, sessionMode](const TestHttpsServer::Request &) {
      TestHttpsServer::Response response;
      response.body = (sessionMode ? PeerCipher::encryptAesReply(kAesKey.toUtf8(), big5(xml))
                                   : peer->encryptReply(big5(xml)).value_or(""))
                          .toLatin1();
      return response;
    });
  }
  // Sends the body exactly as given, with no encryption, so a test can deliver damaged ciphertext
  // or a plain error page.
  void replyRaw(int status, const QByteArray &body) {
    server.setHandler([status, body](const TestHttpsServer::Request &) {
      return TestHttpsServer::Response{status, body, "text/html"};
    });
  }
  // A failed decryption becomes a visible marker, so the comparison fails with a readable message.
  QString plainPub(const QString &b64) {
    return QString::fromUtf8(peer->decryptValue(b64).value_or("<undecryptable>"));
  }
  QString plainAes(const QString &b64) {
    return QString::fromUtf8(
        PeerCipher::decryptAesValue(kAesKey.toUtf8(), b64).value_or("<undecryptable>"));
  }

  TestHttpsServer server{nullptr};
  std::optional<PeerCipher> peer = PeerCipher::fromPemFile(TestKeys::get().gatewayPrivate);
  CoreServices services;
  GatewaySettings settings;
  TransportState transport{settings, services};
  VAROLib lib{transport};
};

TEST_F(Transport, PublicKeyPostBeforeSignIn) {
  replyWith("<Root><rtnCode>1</rtnCode><rtnMsg>密碼錯誤，請重新輸入</rtnMsg></Root>", false);
  std::optional<QString> out;
  const QString long245(245, u'a'), long246(246, u'b');
  // The result tells only whether an answer came back: 0 here, although the reply itself carries
  // rtnCode 1 for a refused sign-in.
  ASSERT_EQ(
      lib.httpPubKeyEncPost(
          "doLogin",
          ParamMap{{"id", "A123456789"}, {"pwd", ""}, {"v245", long245}, {"v246", long246}}, &out),
      0);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto &req = requests.front();
  EXPECT_EQ(req.path, "/KVETH/api/doLogin");
  EXPECT_EQ(req.contentType, "application/x-www-form-urlencoded; charset=UTF-8");
  EXPECT_EQ(plainPub(req.form["id"]), "A123456789");
  // The caller never passed osType; the library adds it to the form.
  EXPECT_EQ(plainPub(req.form["osType"]), "MacOS");
  EXPECT_EQ(plainPub(req.form["v245"]), long245);
  // 245 characters still encrypt, while one more leaves the field empty without failing the post.
  EXPECT_EQ(req.form["v246"], QString(""));
  // An empty value keeps its key in the body. Both forms are accepted because pwd may stand in the
  // middle or at the end.
  EXPECT_TRUE(req.body.contains("pwd=&") || req.body.endsWith("pwd="));
  // Base64 uses +, / and =, and a raw + in a form body would be decoded as a space, so these
  // characters must travel percent-encoded.
  EXPECT_TRUE(req.body.contains("%2B") || req.body.contains("%2F") || req.body.contains("%3D"));
  EXPECT_FALSE(req.body.contains('+') || req.body.contains('/'));

  std::optional<QString> code, msg;
  ASSERT_TRUE(CommonUtility(services).getXmlDoc(out, &code, &msg));
  EXPECT_EQ(code, QString("1"));
  // The Chinese text survives only if the client decodes the decrypted bytes as Big5.
  EXPECT_EQ(msg, QString("密碼錯誤，請重新輸入"));
}

TEST_F(Transport, SessionPostUsesSessionUrlAndAes) {
  lib.setSessionId(QString("S42"));
  lib.setAesKey(kAesKey);
  replyWith("<Root><rtnCode>0</rtnCode><fnStatus>10</fnStatus></Root>", true);
  std::optional<QString> out;
  ASSERT_EQ(lib.httpAesEncPost("getFnStatus", ParamMap{{"cn", "A123456789-00"}}, &out), 0);
  const auto req = server.requests().front();
  EXPECT_EQ(req.path, "/KVETH/api/SID:S42/getFnStatus");
  EXPECT_EQ(plainAes(req.form["cn"]), "A123456789-00");
  EXPECT_EQ(plainPub(req.form["osType"]), "MacOS");  // the platform tag stays public-key
  // The document returned by getXmlDoc is a temporary that lives until the end of the full
  // expression, so the raw pointer is good only within this call.
  EXPECT_EQ(CommonUtility(services).getXPathValue(CommonUtility(services).getXmlDoc(out).get(),
                                                  "//Root/fnStatus"),
            "10");
}

// With the same key and text, the AES values come out identical, while public-key encryption gives
// a new ciphertext each time. That is why osType differs between two otherwise equal session
// posts.
TEST_F(Transport, SessionValuesRepeatOnTheWirePublicOnesDoNot) {
  lib.setSessionId(QString("S1"));
  lib.setAesKey(kAesKey);
  replyWith("<Root><rtnCode>0</rtnCode></Root>", true);
  std::optional<QString> out;
  lib.httpAesEncPost("iAmAlive", ParamMap{{"version", "1.0"}}, &out);
  lib.httpAesEncPost("iAmAlive", ParamMap{{"version", "1.0"}}, &out);
  lib.httpPubKeyEncPost("getSysCfg", ParamMap{{"version", "1.0"}}, &out);
  lib.httpPubKeyEncPost("getSysCfg", ParamMap{{"version", "1.0"}}, &out);
  const auto reqs = server.requests();
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(reqs[0].form["version"], reqs[1].form["version"]);
  EXPECT_NE(reqs[0].form["osType"], reqs[1].form["osType"]);
  EXPECT_NE(reqs[2].form["version"], reqs[3].form["version"]);
  EXPECT_EQ(reqs[2].path, "/KVETH/api/SID:S1/getSysCfg");  // public-key op after sign-in
}

TEST_F(Transport, NoSessionKeyMeansNothingSent) {
  std::optional<QString> out;
  // Covers a key that is absent, empty, or too short at 14 characters. The shared out must still
  // be unset after all three attempts.
  for (const std::optional<QString> &key : {std::optional<QString>(), std::optional<QString>(""),
                                            std::optional<QString>("15bytes-is-few")}) {
    lib.setAesKey(key);
    EXPECT_EQ(lib.httpAesEncPost("getFnStatus", ParamMap{{"cn", "x"}}, &out), 1);
  }
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(out.has_value());
}

TEST_F(Transport, UntrustedServerOrMissingKeyIsNoAnswer) {
  replyWith("<Root><rtnCode>0</rtnCode></Root>", false);
  std::optional<QString> out;
  // The settings change after the transport was built, and the next post must already see the new
  // value.
  settings.setCaFile("/nonexistent-anchor.pem");
  EXPECT_EQ(lib.httpPubKeyEncPost("checkVersion", ParamMap{{"os", "mac"}}, &out), 1);
  EXPECT_TRUE(server.requests().empty());
  // The good anchor is restored first, so the second failure can come only from the missing public
  // key.
  settings.setCaFile(TestKeys::get().caCert);
  settings.setPublicKeyFile("/nonexistent-key.pem");
  EXPECT_EQ(lib.httpPubKeyEncPost("checkVersion", ParamMap{{"os", "mac"}}, &out), 1);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(out.has_value());
}

TEST_F(Transport, UnreadableRepliesAreAnswersWithoutText) {
  lib.setAesKey(kAesKey);
  const QByteArray validB64 = PeerCipher::encryptAesReply(kAesKey.toUtf8(), "<Root/>").toLatin1();
  // Flipping bits in the last ciphertext byte keeps the length and the Base64 form valid, so the
  // damage shows only on decryption.
  QByteArray badPadding = QByteArray::fromBase64(validB64);
  badPadding[badPadding.size() - 1] = char(badPadding.back() ^ 0x33);
  // This body decrypts properly, but 0xFF cannot start a Big5 character, so the failure comes at
  // the text decoding step.
  const QByteArray notBig5 =
      PeerCipher::encryptAesReply(kAesKey.toUtf8(), "\x81\x20\xff").toLatin1();
  // Each body breaks at a different stage. The 20 MB one is well-formed Base64: 20,971,520
  // characters decode to 15,728,640 bytes, a whole number of 16-byte blocks.
  struct Case {
    const char *name;
    int status;
    QByteArray body;
  } cases[] = {
      {"not base64", 200, "%%% not base64 %%%"},
      {"bad padding", 200, badPadding.toBase64()},
      {"not Big5", 200, notBig5},
      {"empty", 200, ""},
      {"http 500 page", 500, "<html><body>Internal Server Error</body></html>"},
      {"20 MB", 200, QByteArray(20 * 1024 * 1024, 'A')},
  };
  for (const Case &c : cases) {
    replyRaw(c.status, c.body);
    std::optional<QString> out;
    EXPECT_EQ(lib.httpAesEncPost("getFnStatus", ParamMap{{"cn", "x"}}, &out), 0) << c.name;
    std::optional<QString> code;
    CommonUtility(services).getXmlDoc(out, &code, nullptr);
    // A missing code counts as "none", so the check passes for anything except a reply mistaken
    // for success.
    EXPECT_NE(code.value_or("none"), "0") << c.name;
  }
}

// Decryption succeeds here, so the text is handed over unchanged and only the XML parsing fails,
// leaving the code unset.
TEST_F(Transport, NotXmlReplyGivesNoCode) {
  replyWith("this is not xml", false);
  std::optional<QString> out, code;
  EXPECT_EQ(lib.httpPubKeyEncPost("getSysCfg", ParamMap{{"version", "1.0"}}, &out), 0);
  EXPECT_EQ(out, QString("this is not xml"));
  EXPECT_FALSE(CommonUtility(services).getXmlDoc(out, &code, nullptr));
  EXPECT_FALSE(code.has_value());
}

TEST_F(Transport, LogHoldsNoPlainValue) {
  replyWith("<Root><rtnCode>0</rtnCode><aeskey>" + kAesKey + "</aeskey></Root>", false);
  // The capture must exist before the post, or the lines logged by it would be missed.
  LogCapture log(services.log());
  std::optional<QString> out;
  lib.httpPubKeyEncPost("doLogin", ParamMap{{"id", "Q199988877"}, {"pwd", "Secret-Pa55"}}, &out);
  EXPECT_TRUE(log.contains("begin http"));
  EXPECT_TRUE(log.contains("HTTP DATA SEND:"));
  EXPECT_FALSE(log.contains("Secret-Pa55"));
  EXPECT_FALSE(log.contains("Q199988877"));
  // The reply opens with the public key and holds the session key: only its size is logged.
  EXPECT_TRUE(log.contains("httpPost return:("));
  EXPECT_FALSE(log.contains(kAesKey));
}

TEST(HttpExchange, FormBodyAndMethods) {
  CoreServices services;
  EXPECT_EQ(CommonUtility(services).getHttpSendData(std::nullopt), QString(""));
  // Building the body only escapes and joins, without encrypting: + becomes %2B, / becomes %2F and
  // = becomes %3D.
  EXPECT_EQ(CommonUtility(services).getHttpSendData(ParamMap{{"a", ""}, {"b", "x+/="}}),
            "a=&b=x%2B%2F%3D");
  std::optional<QByteArray> out;
  GatewaySettings settings;
  TransportState transport(settings, services);
  const CommonUtility util(transport);
  EXPECT_EQ(util.httpConnect("https://127.0.0.1:1/", "PUT", std::nullopt, &out), 1);
  EXPECT_EQ(util.httpConnect("http://127.0.0.1:1/", "GET", std::nullopt, &out), 1);
}
}  // namespace
