#include <httplib.h>

#include <QUrl>
#include <thread>

#include "DevGatewayFixture.h"
#include "common/CommonUtility.h"

namespace {
struct RawResult {
  bool answered = false;
  int status = 0;
  std::string body;
};

RawResult rawPost(const DevGatewayProcess &gateway, const std::string &path,
                  const std::string &body,
                  const char *contentType = "application/x-www-form-urlencoded; charset=UTF-8") {
  const QUrl url(gateway.url());
  httplib::SSLClient client("127.0.0.1", url.port());
  client.set_ca_cert_path(gateway.caFile().toStdString().c_str());
  client.enable_server_certificate_verification(true);
  const auto res = client.Post(path.c_str(), body, contentType);
  if (!res) return {};
  return {true, res->status, res->body};
}
}  // namespace

TEST_F(DevGatewayTest, MalformedRequestsGetARefusalNeverACrash) {
  const std::string api = "/KVETH/api/";
  const std::string garbage256 =
      QByteArray(256, '\x5a').toBase64().toPercentEncoding().toStdString();
  struct Case {
    const char *what;
    std::string path, body;
    const char *contentType;
  } cases[] = {
      {"not a form", api + "checkVersion", "%%%&&&==", "application/x-www-form-urlencoded"},
      {"empty body", api + "doLogin", "", "application/x-www-form-urlencoded"},
      {"wrong base64", api + "doLogin", "id=!!!!&pwd=%3D%3D&osType=abc",
       "application/x-www-form-urlencoded"},
      {"garbage ciphertext", api + "doLogin",
       "id=" + garbage256 + "&pwd=" + garbage256 + "&osType=" + garbage256,
       "application/x-www-form-urlencoded"},
      {"duplicate name", api + "checkVersion", "os=a&os=b", "application/x-www-form-urlencoded"},
      {"unknown operation", api + "doMagic", "a=b", "application/x-www-form-urlencoded"},
      {"unknown session", api + "SID:nosuchsession/getFnStatus", "cn=x",
       "application/x-www-form-urlencoded"},
      {"not a form type", api + "checkVersion", "{\"os\":\"mac\"}", "application/json"},
      {"oversized", api + "doLogin", "id=" + std::string(2 * 1024 * 1024, 'A'),
       "application/x-www-form-urlencoded"},
  };
  for (const Case &c : cases) {
    const RawResult r = rawPost(gateway(), c.path, c.body, c.contentType);
    EXPECT_TRUE(r.answered) << c.what;
    EXPECT_TRUE(r.status == 200 || (r.status >= 400 && r.status < 500))
        << c.what << " " << r.status;
    if (r.status == 200) {
      EXPECT_FALSE(r.body.empty()) << c.what;
    }
  }
  const RawResult big =
      rawPost(gateway(), api + "doLogin", "id=" + std::string(2 * 1024 * 1024, 'A'));
  EXPECT_EQ(big.status, 413);
  // Still serving, and the garbage was refused rather than accepted.
  GatewayTestClient client;
  EXPECT_EQ(client.pub("checkVersion", {{"os", "mac"}, {"version", "1.0"}}).code(), "0");
}

TEST_F(DevGatewayTest, RefusalsOfRawRequestsDecryptToNonZeroCodes) {
  const std::string garbage = QByteArray(256, '\x11').toBase64().toPercentEncoding().toStdString();
  const RawResult r = rawPost(gateway(), "/KVETH/api/doLogin", "id=" + garbage + "&pwd=" + garbage);
  ASSERT_TRUE(r.answered);
  const auto cipher = QByteArray::fromBase64(QByteArray::fromStdString(r.body));
  const auto plain = RSAUtility().decryptWithPublicKey(cipher);
  ASSERT_TRUE(plain.has_value());
  const auto text = CommonUtility::decodeBig5(*plain);
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(text->contains("<rtnCode>1101</rtnCode>")) << text->toStdString();
  EXPECT_TRUE(text->contains("參數")) << "Chinese refusal text survives Big5";
}

TEST_F(DevGatewayTest, FiftyClientsSignInAndQueryAtOnce) {
  constexpr int kClients = 50;
  std::vector<TestUser> users;
  for (int i = 0; i < kClients; ++i) {
    const auto user = addUser(gateway());
    ASSERT_TRUE(user.has_value());
    users.push_back(*user);
  }
  std::vector<std::string> failures(kClients);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) {
    threads.emplace_back([&, i] {
      const TestUser &user = users[size_t(i)];
      GatewayTestClient client;
      const GatewayReply login = client.signIn(user.id, user.password);
      const GatewayReply cfg = client.pub("getSysCfg", {{"version", "1.0"}});
      const GatewayReply status = client.aes("getFnStatus", {{"cn", user.cn()}});
      const GatewayReply cert = client.aes("qryCert", {{"cn", user.cn()}});
      if (login.code() != "0" || login.root.value("cn") != user.cn())
        failures[size_t(i)] = "sign-in";
      else if (cfg.root.value("pfx.pwd.minLen").isEmpty())
        failures[size_t(i)] = "configuration";
      else if (status.root.value("fnStatus") != "10")
        failures[size_t(i)] = "function status";
      else if (cert.code() == "0" || cert.code() == "<none>")
        failures[size_t(i)] = "certificate query";
    });
  }
  for (std::thread &t : threads) t.join();
  for (int i = 0; i < kClients; ++i) EXPECT_EQ(failures[size_t(i)], "") << "client " << i;
}
