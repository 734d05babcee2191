/*
 * Checks the gateway's operations one by one, mostly through the client's own transport: version
 * check, sign-in, configuration, identity check, session life and the served pages. Most tests
 * sign in first, since operations sent with aes() need the session that signIn() stores. Tests
 * that change a user's state do so on a user they have just added, because the gateway process and
 * its demo user are shared. Refusals are checked for a readable code as well as for failure, as
 * the client has to show the user a reason.
 */
#include <httplib.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include "DevGatewayFixture.h"
#include "common/HttpExchange.h"
#include "support/OpensslCli.h"

namespace {
// The mode a private path must have exactly: 0700 for a folder, which needs the execute bit to be
// entered, and 0600 for a file.
QFileDevice::Permissions ownerOnly(bool dir) {
  auto p = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  if (dir) p |= QFileDevice::ExeOwner;
  return p;
}
// Group and other bits stay in the result, so a key file of mode 0640 differs from
// ownerOnly(false) and fails the comparison.
QFileDevice::Permissions modeOf(const QString &path) {
  // Qt reports the owner's bits twice (Owner and User); compare the Owner and other bits only.
  return QFileInfo(path).permissions() &
         ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}
}  // namespace

TEST_F(DevGatewayTest, PrintsSettingsAndKeepsPrivateKeysPrivate) {
  EXPECT_TRUE(QRegularExpression("^https://127\\.0\\.0\\.1:\\d+/KVETH/api/$")
                  .match(gateway().url())
                  .hasMatch())
      << gateway().url().toStdString();
  EXPECT_TRUE(QRegularExpression("^[A-Z]\\d{9}$").match(gateway().demoId()).hasMatch());
  EXPECT_FALSE(gateway().demoPassword().isEmpty());
  EXPECT_FALSE(gateway().demoPin().isEmpty());
  EXPECT_TRUE(QRegularExpression("^\\d{8}$").match(gateway().demoBirthday()).hasMatch());

  // The key file handed to clients holds a public key, hence -pubin; without it openssl would look
  // for a private key and fail.
  const OpensslResult key =
      runOpenssl({"pkey", "-pubin", "-in", gateway().keyFile(), "-noout", "-text"});
  ASSERT_TRUE(key.ok()) << key.err.toStdString();
  EXPECT_TRUE(key.out.contains("2048 bit"));
  const QString keys = gateway().dataDir() + "/keys";
  // The server certificate must chain to the CA file that clients are given, otherwise a verifying
  // client could not connect.
  EXPECT_TRUE(runOpenssl({"verify", "-CAfile", gateway().caFile(), keys + "/tls-server.pem"}).ok());

  EXPECT_EQ(modeOf(gateway().dataDir()), ownerOnly(true));
  EXPECT_EQ(modeOf(keys), ownerOnly(true));
  EXPECT_EQ(modeOf(gateway().dataDir() + "/demo-user.env"), ownerOnly(false));
  const QStringList privateKeys = QDir(keys).entryList({"*.key"}, QDir::Files);
  // The exact count guards the loop below, which would pass without checking anything on an empty
  // list. A change in the number of keys the gateway makes has to be reflected here.
  EXPECT_EQ(privateKeys.size(), 5);
  for (const QString &name : privateKeys)
    EXPECT_EQ(modeOf(keys + "/" + name), ownerOnly(false)) << name.toStdString();
}

// Operating system and version are judged together: 1.0 passes for mac and is refused for win.
TEST_F(DevGatewayTest, VersionCheckAcceptsOnlyConfiguredVersions) {
  struct Case {
    const char *os, *version;
    bool accepted;
  } cases[] = {{"mac", "1.0", true}, {"mac", "0.9", false}, {"win", "1.0", false}};
  GatewayTestClient client(settings);
  for (const Case &c : cases) {
    const GatewayReply reply = client.pub("checkVersion", {{"os", c.os}, {"version", c.version}});
    EXPECT_EQ(reply.code() == "0", c.accepted) << c.os << " " << c.version;
    if (!c.accepted) {
      EXPECT_TRUE(reply.root.value("rtnMsg").contains("版本")) << reply.xml->toStdString();
    }
  }

  // A second process on the same data folder, started with its own list of versions. The list
  // replaces the default, so 1.0 is now refused and 2.1 accepted.
  DevGatewayProcess newer({"--accept-versions", "2.0,2.1"}, gateway().dataDir());
  ASSERT_TRUE(newer.started());
  // The existing client is used again below, so this works only because its transport follows
  // changes made to settings after it was built.
  newer.applySettings(settings);
  EXPECT_NE(client.pub("checkVersion", {{"os", "mac"}, {"version", "1.0"}}).code(), "0");
  EXPECT_EQ(client.pub("checkVersion", {{"os", "mac"}, {"version", "2.1"}}).code(), "0");
}

TEST_F(DevGatewayTest, SignInHandsOutSessionAndConfiguration) {
  GatewayTestClient client(settings);
  const GatewayReply wrong = client.signIn(gateway().demoId(), gateway().demoPassword() + "x");
  EXPECT_NE(wrong.code(), "0");
  EXPECT_TRUE(wrong.root.value("rtnMsg").contains("密碼"));
  // A failed sign-in must leave the client without a session, or its later requests would go out
  // as if it were signed in.
  EXPECT_FALSE(client.lib().getSessionId().has_value());

  const GatewayReply ok = client.signIn(gateway().demoId(), gateway().demoPassword());
  ASSERT_EQ(ok.code(), "0");
  // The session's AES key is the first 16 bytes of this text, as the session table's test shows,
  // so a shorter one could not fill the key.
  EXPECT_GE(ok.root.value("aeskey").size(), 16);
  EXPECT_FALSE(ok.root.value("sessionId").isEmpty());
  EXPECT_EQ(ok.root.value("cn"), gateway().demoId() + "-00");

  // After sign-in the public-key configuration fetch goes to the session URL.
  const GatewayReply cfg = client.pub("getSysCfg", {{"version", "1.0"}});
  ASSERT_EQ(cfg.code(), "0");
  const QString origin = gateway().url().chopped(QStringLiteral("/KVETH/api/").size());
  for (const char *key : {"pfx.pwd.minLen", "pfx.pwd.maxLen", "pfx.pwd.digit", "pfx.pwd.UCAlpha",
                          "pfx.pwd.LCAlph", "pfx.pwd.punctuation", "pfx.pwd.prompt", "depCert.mode",
                          "depCert.selectedBrowser", "custom.PAXDepCert.defalutPwdFormat"}) {
    EXPECT_TRUE(cfg.root.contains(key)) << key;
  }
  EXPECT_TRUE(cfg.root.value("default.pfxFilePath").contains("#desktop#"));
  EXPECT_TRUE(cfg.root.value("default.pfxFileName").contains("#userId#"));
  // size() counts characters, and in Big5 each takes at least one byte, so more than 245
  // characters is also more than 245 bytes.
  EXPECT_TRUE(cfg.xml->size() > 245) << "a reply of several RSA blocks";

  const auto page =
      HttpExchange::fetch(client.lib().transport(), cfg.root.value("depCert.templateUrl"));
  ASSERT_TRUE(page.has_value());
  EXPECT_TRUE(page->contains("#importCertInfo#"));
  for (const char *key : {"depCert.templateUrl", "app.mac.dlUrl", "custom.PAXReadme"}) {
    const QString url = cfg.root.value(key);
    // The added slash ends the port number; without it an origin ending in :4433 would also match
    // a URL on port 44331.
    EXPECT_TRUE(url.startsWith(origin + "/")) << key << " " << url.toStdString();
    const auto body = HttpExchange::fetch(client.lib().transport(), url);
    EXPECT_TRUE(body && !body->isEmpty()) << key;
  }
}

// Each refused row differs from the accepted one in a single respect: a birthday one day later, a
// PIN with a digit added, or values that are right but belong to someone other than the signed-in
// user.
TEST_F(DevGatewayTest, IdentityCheckNeedsAllThreeValues) {
  auto [user, client] = signedInUser();
  struct Case {
    QString id, pin, birthday;
    bool accepted;
  } cases[] = {{user.id, user.pin, user.birthday, true},
               {user.id, user.pin, "19850215", false},
               {user.id, user.pin + "1", user.birthday, false},
               {gateway().demoId(), gateway().demoPin(), gateway().demoBirthday(), false}};
  for (const Case &c : cases) {
    const GatewayReply reply =
        client->pub("doQORIdVerify", {{"id", c.id}, {"pwd", c.pin}, {"birthday", c.birthday}});
    EXPECT_EQ(reply.code() == "0", c.accepted) << c.birthday.toStdString();
    if (!c.accepted) {
      EXPECT_FALSE(reply.root.value("rtnMsg").isEmpty());
    }
  }
  // Before sign-in, anyone's own values pass.
  GatewayTestClient anonymous(settings);
  // The same demo values were refused in the last row above. That they pass here shows the refusal
  // came from the session, not from the values.
  EXPECT_EQ(anonymous
                .pub("doQORIdVerify", {{"id", gateway().demoId()},
                                       {"pwd", gateway().demoPin()},
                                       {"birthday", gateway().demoBirthday()}})
                .code(),
            "0");
}

// The requests are sent while the table is being built, in the order of its rows and all on one
// session; the loop afterwards only inspects the stored replies. A row added here therefore runs
// before any check is made.
TEST_F(DevGatewayTest, RefusesWhatAStrictGatewayWould) {
  auto [user, client] = signedInUser();
  const QString cn = user.cn();
  struct Case {
    const char *what;
    GatewayReply reply;
    bool readable = true;
  } cases[] = {
      {"extra parameter", client->aes("getFnStatus", {{"cn", cn}, {"extra", "1"}})},
      {"missing parameter", client->aes("getFnStatus", {})},
      {"another user's name", client->aes("getFnStatus", {{"cn", gateway().demoId() + "-00"}})},
      // Answered under the session key, which a public-key reader cannot read.
      {"session operation in the public-key mode", client->pub("getFnStatus", {{"cn", cn}}), false},
      {"unknown certApplyId", client->aes("activeCert", {{"certApplyId", "987654321"}})},
      {"certApplyId not a number", client->aes("activeCert", {{"certApplyId", "x"}})},
      {"applicant is not the signed-in user",
       client->aes("applyCert", {{"csr", ""}, {"userId", gateway().demoId()}})},
      {"query of another user's certificate", client->aes("qryCert", {{"cn", "B123456789-00"}})},
  };
  for (const Case &c : cases) {
    // A refusal is a normal reply at transport level; the reason for it is carried in rtnCode and
    // rtnMsg.
    EXPECT_EQ(c.reply.transport, 0) << c.what;
    EXPECT_NE(c.reply.code(), "0") << c.what;
    if (!c.readable) continue;
    EXPECT_NE(c.reply.code(), "<none>") << c.what << ": the refusal must be readable";
    EXPECT_FALSE(c.reply.root.value("rtnMsg").isEmpty()) << c.what;
  }
  // Without a valid session no session-key reply can be read at all.
  GatewayTestClient stranger(settings);
  // First a key without a session, then a key with a session id the gateway never issued. Neither
  // may bring back a reply with code 0.
  stranger.lib().setAesKey("0123456789abcdef0123");
  EXPECT_NE(stranger.aes("getFnStatus", {{"cn", cn}}).code(), "0");
  stranger.lib().setSessionId("00112233445566778899aabbccddeeff");
  EXPECT_NE(stranger.aes("getFnStatus", {{"cn", cn}}).code(), "0");
  // The refused requests left the session usable.
  EXPECT_EQ(client->aes("getFnStatus", {{"cn", cn}}).root.value("fnStatus"), "10");
}

// The reply after sign-out must still have a code, which means the gateway keeps the closed
// session's key long enough to encrypt the refusal under it.
TEST_F(DevGatewayTest, SignOutEndsTheSession) {
  auto [user, client] = signedInUser();
  EXPECT_EQ(client->aes("iAmAlive", {{"version", "1.0"}}).code(), "0");
  EXPECT_EQ(client->aes("doLogout", {{"version", "1.0"}}).code(), "0");
  const GatewayReply after = client->aes("getFnStatus", {{"cn", user.cn()}});
  EXPECT_NE(after.code(), "0");
  EXPECT_NE(after.code(), "<none>");
}

// The administrative command ends every session of one user at once, in the running gateway:
// their next request gets the answer of an expired session, readable under its key.
TEST_F(DevGatewayTest, EndSessionsEndsOneUsersSessionsAtOnce) {
  auto [user, client] = signedInUser();
  // Two sessions of one user show that the command ends all of them, while the other user's
  // session serves as the control.
  GatewayTestClient secondSession(settings);
  ASSERT_EQ(secondSession.signIn(user.id, user.password).code(), "0");
  auto [other, otherClient] = signedInUser();
  // Shows the session is alive beforehand, so the 1003 below can only come from the command.
  ASSERT_EQ(client->aes("iAmAlive", {{"version", "1.0"}}).code(), "0");

  ASSERT_EQ(gateway().admin({"end-sessions", "--id", user.id}), 0);
  for (GatewayTestClient *ended : {client.get(), &secondSession}) {
    const GatewayReply reply = ended->aes("getFnStatus", {{"cn", user.cn()}});
    EXPECT_EQ(reply.code(), "1003");
    EXPECT_TRUE(reply.root.value("rtnMsg").contains("逾時")) << reply.code().toStdString();
    // A keep-alive extends a live session, but must not bring an ended one back.
    EXPECT_EQ(ended->aes("iAmAlive", {{"version", "1.0"}}).code(), "1003");
  }
  EXPECT_EQ(otherClient->aes("getFnStatus", {{"cn", other.cn()}}).code(), "0");
  GatewayTestClient again(settings);  // signing in again starts a session that lives
  ASSERT_EQ(again.signIn(user.id, user.password).code(), "0");
  EXPECT_EQ(again.aes("getFnStatus", {{"cn", user.cn()}}).code(), "0");

  // Exit status 1 stands for a user that does not exist, 2 for a call without the required --id.
  EXPECT_EQ(gateway().admin({"end-sessions", "--id", "Z999999999"}), 1);
  EXPECT_EQ(gateway().admin({"end-sessions"}), 2);
}

// An override holds for its own user until "auto" hands the status back to the gateway's own
// calculation. A status of 3 and an unknown user are both rejected by the command.
TEST_F(DevGatewayTest, FunctionStatusOverrideIsPerUser) {
  auto [user, client] = signedInUser();
  const ParamMap params{{"cn", user.cn()}};
  ASSERT_EQ(gateway().admin({"set-status", "--id", user.id, "--status", "21"}), 0);
  EXPECT_EQ(client->aes("getFnStatus", params).root.value("fnStatus"), "21");
  // The demo user signs in while the override is active and still gets 10, so the override has not
  // spread.
  GatewayTestClient demo(settings);
  ASSERT_EQ(demo.signIn(gateway().demoId(), gateway().demoPassword()).code(), "0");
  EXPECT_EQ(demo.aes("getFnStatus", {{"cn", demo.cn()}}).root.value("fnStatus"), "10");
  ASSERT_EQ(gateway().admin({"set-status", "--id", user.id, "--status", "auto"}), 0);
  EXPECT_EQ(client->aes("getFnStatus", params).root.value("fnStatus"), "10");
  EXPECT_NE(gateway().admin({"set-status", "--id", user.id, "--status", "3"}), 0);
  EXPECT_NE(gateway().admin({"set-status", "--id", "Z999999999", "--status", "10"}), 0);
}

// The pages it serves speak the product's language: installation and removal texts of the
// template, and the manual's stand-in, in UTF-8 (which the client reads for both pages).
TEST_F(DevGatewayTest, PagesAreInTraditionalChinese) {
  httplib::SSLClient client("127.0.0.1", QUrl(gateway().url()).port());
  client.set_ca_cert_path(gateway().caFile().toStdString().c_str());
  client.enable_server_certificate_verification(true);
  // A failed fetch is reported but does not end the test: the body is then taken as empty, and the
  // text checks that follow fail as well.
  const auto page = [&client](const char *path) {
    const auto res = client.Get(path);
    EXPECT_TRUE(res && res->status == 200) << path;
    // Stateless makes a character cut off at the end of the page an error at once; otherwise the
    // decoder would keep the partial bytes for a next call and hasError() would miss them.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(QByteArray::fromStdString(res ? res->body : std::string()));
    EXPECT_FALSE(utf8.hasError()) << path;
    return text;
  };
  const QString depCert = page("/KVETH/pages/depCert.html");
  for (const char *text : {"安裝憑證", "移除憑證", "下載憑證檔", "請在瀏覽器的憑證設定", "到期日",
                           "#importCertInfo#", "lang=\"zh-Hant-TW\""}) {
    EXPECT_TRUE(depCert.contains(QString::fromUtf8(text))) << text;
  }
  // Guards against an English text left in the page beside the Chinese ones.
  EXPECT_FALSE(depCert.contains("Remove the certificate"));
  EXPECT_TRUE(page("/KVETH/pages/readme.html").contains("使用說明"));
}
