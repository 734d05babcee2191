// Session and configuration operations against replies a correct gateway would not all send.
#include <gtest/gtest.h>

#include "ScriptedGateway.h"
#include "common/CoreServices.h"
#include "common/ResultCodes.h"
#include "common/TransportState.h"
#include "gateway/ErrorMessages.h"
#include "gateway/VAROLib.h"
#include "support/TempHome.h"

namespace {
// The session key here has to be the gateway's own kAesKey. ScriptedGateway encrypts its replies
// to operations outside the public-key group with that key, so after signing in with another one
// the client could not read the getFnStatus reply.
const QString kSignedIn = "<Root><rtnCode>0</rtnCode><rtnMsg></rtnMsg><aeskey>" +
                          ScriptedGateway::kAesKey +
                          "</aeskey><cn>A123456789-00</cn></Root>";  // no sessionId
// Holds one entry for each rule the tests check: a folder with a backslash and a #desktop# marker,
// a file name with #userId#, a plain value, and an element with two children that must not become
// configuration.
const QString kConfig =
    "<Root><rtnCode>0</rtnCode><default.pfxFilePath>#desktop#\\Cert</default.pfxFilePath>"
    "<default.pfxFileName>#userId#.pfx</default.pfxFileName><pfx.pwd.minLen>8</pfx.pwd.minLen>"
    "<group><a>1</a><b>2</b></group></Root>";

// Members are built from top to bottom and destroyed in reverse, and the order matters. The
// transport is declared after the gateway, so it ends first, as ScriptedGateway requires, and lib
// goes before the transport it uses.
class SessionAndConfig : public ::testing::Test {
 protected:
  TempHome home;
  ScriptedGateway gateway;
  CoreServices services;
  TransportState transport{gateway.settings(), services};
  VAROLib lib{transport};
};

// Signing in fetches the configuration by itself: the test never calls getSysCfg, yet the gateway
// sees it between doLogin and getFnStatus.
TEST_F(SessionAndConfig, SignInWithoutSessionIdKeepsPlainUrls) {
  gateway.script("doLogin", kSignedIn);
  gateway.script("getSysCfg", kConfig);
  // The count has a leading blank and a trailing letter on purpose: " -2x" must still read as -2.
  // The other count is left out of the reply altogether.
  gateway.script("getFnStatus",
                 "<Root><rtnCode>0</rtnCode><fnStatus>10</fnStatus>"
                 "<effectCertCount> -2x</effectCertCount></Root>");
  std::optional<QString> err;
  ASSERT_EQ(lib.login("A123456789", "pw", &err), 0);
  // Empty but present: a sign-in without the element still sets a value, whereas forgetUser()
  // leaves none at all.
  EXPECT_EQ(lib.getSessionId(), QString(""));
  EXPECT_EQ(lib.getCn(), QString("A123456789-00"));
  std::optional<QString> status;
  // Both start at 7, a value the reply does not contain, so a 0 or -2 afterwards was really
  // written by the call.
  int32_t count = 7, effective = 7;
  ASSERT_EQ(lib.getFnStatus("A123456789-00", &status, &count, &effective, &err), 0);
  EXPECT_EQ(status, QString("10"));
  EXPECT_EQ(count, 0);  // element missing
  EXPECT_EQ(effective, -2);
  for (const auto &r : gateway.requests())
    EXPECT_FALSE(r.path.contains("SID:")) << r.path.toStdString();
  EXPECT_EQ(gateway.operations(), (QStringList{"doLogin", "getSysCfg", "getFnStatus"}));
}

// The code "E01" is no number, yet the caller gets the fixed kLoginRefused and the gateway's text
// unchanged. Compare qorIDVerify, which puts the code in front of the text.
TEST_F(SessionAndConfig, RefusedSignInPassesMessageAndChangesNothing) {
  gateway.script("doLogin", "<Root><rtnCode>E01</rtnCode><rtnMsg>帳號或密碼錯誤</rtnMsg></Root>");
  std::optional<QString> err;
  EXPECT_EQ(lib.login("A123456789", "wrong", &err), rc::kLoginRefused);
  EXPECT_EQ(err, QString("帳號或密碼錯誤"));
  EXPECT_FALSE(lib.getUserIdno() || lib.getAesKey() || lib.getSvrCfg());
}

// The missing name is caught before any request is made, so the gateway needs no script here.
TEST_F(SessionAndConfig, FnStatusWithoutNameSendsNothing) {
  std::optional<QString> status, err;
  int32_t a = 0, b = 0;
  EXPECT_EQ(lib.getFnStatus("", &status, &a, &b, &err), rc::kFnStatusNoName);
  EXPECT_TRUE(gateway.requests().empty());
}

// A failed fetch is not remembered, so the next lookup asks again. A successful one is kept: of
// all these lookups only the first two reach the gateway.
TEST_F(SessionAndConfig, ConfigRetriedAfterFailureThenFetchedOnce) {
  gateway.script("getSysCfg", "<Root><rtnCode>1</rtnCode></Root>");
  EXPECT_FALSE(lib.getSysCfg("pfx.pwd.minLen"));
  EXPECT_FALSE(lib.getSvrCfg());
  gateway.script("getSysCfg", kConfig);
  EXPECT_EQ(lib.getSysCfg("pfx.pwd.minLen"), QString("8"));
  // The reply's own result code is stored like any other entry.
  EXPECT_EQ(lib.getSysCfg("rtnCode"), QString("0"));
  EXPECT_FALSE(lib.getSysCfg("group"));                // two children: not configuration
  EXPECT_FALSE(lib.getSysCfg("env.userPfxFilePath"));  // no identity number yet
  EXPECT_EQ(gateway.operations(), (QStringList{"getSysCfg", "getSysCfg"}));
  // kConfig has no such element, so this value comes from the client itself. It is the same "1.0"
  // that versionCheck() sends.
  EXPECT_EQ(lib.getSysCfg("env.clientVersion"), QString("1.0"));
}

// The path is put together from folder and file name: "#desktop#\Cert" becomes the home's
// Desktop/Cert/, and "#userId#.pfx" becomes A123456789.pfx, from the identity number and not from
// the cn with its "-00".
TEST_F(SessionAndConfig, DerivesDefaultPathOnceAfterSignIn) {
  gateway.script("doLogin", kSignedIn);
  gateway.script("getSysCfg", kConfig);
  std::optional<QString> err;
  ASSERT_EQ(lib.login("A123456789", "pw", &err), 0);
  // The stored entry is normalised (slashes, one at the end) but keeps its marker; only the
  // derived path has it filled in.
  EXPECT_EQ(lib.getSvrCfg()->value("default.pfxFilePath"), "#desktop#/Cert/");
  const QString expected = home.path() + "/Desktop/Cert/A123456789.pfx";
  EXPECT_EQ(lib.getSysCfg("env.userPfxFilePath"), expected);
  EXPECT_EQ(lib.getCurrentPfxFilePath(), expected);
  // Neither a new cn nor a file chosen by the user leads to a second derivation, and looking up
  // the derived path does not overwrite the chosen one.
  lib.setCn(QString("other"));
  lib.setCurrentPfxFilePath(QString("/elsewhere.pfx"));
  EXPECT_EQ(lib.getSysCfg("env.userPfxFilePath"), expected);
  EXPECT_EQ(lib.getCurrentPfxFilePath(), QString("/elsewhere.pfx"));
}

// After one user's session ends nothing of theirs is left for the next: the default path is
// derived again for the new identity number.
TEST_F(SessionAndConfig, ForgettingTheUserDropsWhatWasDerivedForThem) {
  gateway.script("doLogin", kSignedIn);
  gateway.script("getSysCfg", kConfig);
  std::optional<QString> err;
  ASSERT_EQ(lib.login("A123456789", "pw", &err), 0);
  lib.setCurrentPfxFilePwd(QString("secret"));
  // This lookup is what derives the path. Without it there would be no current path for
  // forgetUser() to drop.
  ASSERT_TRUE(lib.getSysCfg("env.userPfxFilePath"));
  lib.forgetUser();
  for (const auto &value : {lib.getSessionId(), lib.getAesKey(), lib.getCn(), lib.getUserIdno(),
                            lib.getCurrentPfxFilePath(), lib.getCurrentPfxFilePwd()}) {
    EXPECT_FALSE(value);
  }
  EXPECT_FALSE(lib.getSvrCfg());
  // The replacement works on a copy and changes the cn too, which becomes B223456789-00.
  gateway.script("doLogin", QString(kSignedIn).replace("A123456789", "B223456789"));
  gateway.script("getSysCfg", kConfig);
  ASSERT_EQ(lib.login("B223456789", "pw", &err), 0);
  EXPECT_EQ(lib.getSysCfg("env.userPfxFilePath"), home.path() + "/Desktop/Cert/B223456789.pfx");
}

// Backslashes become slashes and one slash is added at the end if there is none, so "/home/u/"
// stays as it is. An empty folder leaves no entry at all, rather than "/".
TEST_F(SessionAndConfig, FolderTemplateNormalisation) {
  struct Case {
    const char *folder;
    std::optional<QString> stored;
  } cases[] = {
      {"C:\\Users\\#userId#", "C:/Users/#userId#/"}, {"/home/u/", "/home/u/"}, {"", std::nullopt}};
  for (const Case &c : cases) {
    // A library keeps the configuration it has fetched, so each case needs a new one to see its
    // own reply.
    VAROLib fresh(transport);
    gateway.script("getSysCfg", QString("<Root><rtnCode>0</rtnCode><default.pfxFilePath>%1"
                                        "</default.pfxFilePath></Root>")
                                    .arg(c.folder));
    // Called only to make the library fetch the configuration; the result for the empty name is of
    // no interest.
    fresh.getSysCfg("");
    const auto cfg = fresh.getSvrCfg();
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->contains("default.pfxFilePath")
                  ? std::optional<QString>(cfg->value("default.pfxFilePath"))
                  : std::nullopt,
              c.stored)
        << c.folder;
  }
}

TEST_F(SessionAndConfig, LogoutAndKeepAliveOutcomes) {
  // Nobody signs in here, so the key the gateway encrypts with is set by hand.
  lib.setAesKey(ScriptedGateway::kAesKey);
  gateway.script("doLogout", "<Root><rtnCode>0</rtnCode></Root>");
  EXPECT_EQ(lib.logout("ignored"), 0);
  gateway.script("doLogout", "<Root><rtnCode>9</rtnCode></Root>");
  EXPECT_EQ(lib.logout("ignored"), rc::kLogoutRefused);
  // Nothing is scripted for this operation, and the gateway's answer to such a request is code 99.
  // The result is 0 all the same, as it is below when no connection can be made.
  EXPECT_EQ(lib.iAmAlive(), 0);
  // Nothing is expected to listen on port 1, so the connection is refused. Logout then gives 1,
  // distinct from kLogoutRefused, where the gateway did answer.
  gateway.settings().setBaseUrl("https://127.0.0.1:1/KVETH/api/");
  EXPECT_EQ(lib.logout("ignored"), 1);
  EXPECT_EQ(lib.iAmAlive(), 0);
}

// Runs without a session key, since checkVersion is one of the operations in public-key mode.
TEST_F(SessionAndConfig, VersionCheckOutcomes) {
  std::optional<QString> unused;
  gateway.script("checkVersion", "<Root><rtnCode>0</rtnCode></Root>");
  EXPECT_EQ(lib.versionCheck(&unused), 0);
  gateway.script("checkVersion", "<Root><rtnCode>9</rtnCode></Root>");
  EXPECT_EQ(lib.versionCheck(&unused), rc::kVersionRefused);
  // A refusal is a proper answer, so it records no failure.
  EXPECT_FALSE(lib.lastFailure());
  // A reply that cannot be read is no refusal: no answer, with its cause, never the update.
  gateway.script("checkVersion", "garbage that is not xml");
  EXPECT_EQ(lib.versionCheck(&unused), rc::kVersionNoAnswer);
  EXPECT_EQ(lib.lastFailure().cause, FailureCause::ReplyUnreadable);
  // The first of the three requests so far; plain() decrypts its fields with the gateway's private
  // key.
  const auto r = gateway.requests().front();
  EXPECT_EQ(gateway.plain(r, "os"), "mac");
  EXPECT_EQ(gateway.plain(r, "version"), "1.0");
  gateway.settings().setBaseUrl("https://127.0.0.1:1/KVETH/api/");
  EXPECT_EQ(lib.versionCheck(&unused), rc::kVersionNoAnswer);
  // The failure names the host alone, without port or path, and getErrMsg() puts it into the
  // reason it appends.
  EXPECT_EQ(lib.lastFailure(), (Failure{FailureCause::ConnectionRefused, "127.0.0.1"}));
  EXPECT_TRUE(lib.getErrMsg(rc::kVersionNoAnswer)
                  .endsWith("(原因：註冊中心 127.0.0.1 拒絕連線或無法連線)"));
  // The failure is still recorded at this point, but a message for an unrelated code stays as the
  // table has it.
  EXPECT_EQ(lib.getErrMsg(rc::kPfxWrongPassword), ErrorMessages::lookup(rc::kPfxWrongPassword));
}

TEST_F(SessionAndConfig, UpdateDownloadRefusesPlainHttpAndMissingUrl) {
  const QString target = home.path() + "/Downloads/VARO.pkg";
  for (const QString &cfg : {QString("<Root><rtnCode>0</rtnCode></Root>"),
                             QString("<Root><rtnCode>0</rtnCode><app.mac.dlUrl>http://127.0.0.1:1/"
                                     "pkg</app.mac.dlUrl></Root>")}) {
    // A new library for each reply, because the configuration is fetched only once.
    VAROLib fresh(transport);
    gateway.script("getSysCfg", cfg);
    EXPECT_EQ(fresh.dlNewClient(), QString(""));
    EXPECT_FALSE(QFile::exists(target));
  }
}

// The code goes in angle brackets before the text: E12 with 生日不符 gives "<E12>生日不符". With no answer
// there is no gateway text, so a fixed message and another code are returned.
TEST_F(SessionAndConfig, IdentityCheckMessages) {
  std::optional<QString> err;
  gateway.script("doQORIdVerify", "<Root><rtnCode>E12</rtnCode><rtnMsg>生日不符</rtnMsg></Root>");
  EXPECT_EQ(lib.qorIDVerify("A123456789", "1234", "19800101", &err), rc::kLoginRefused);
  EXPECT_EQ(err, QString("<E12>生日不符"));
  gateway.settings().setBaseUrl("https://127.0.0.1:1/KVETH/api/");
  EXPECT_EQ(lib.qorIDVerify("A123456789", "1234", "19800101", &err), rc::kActivateFailed);
  EXPECT_EQ(err, QString("連線發生錯誤"));
}
}  // namespace

// A session key that is gone (or too short to use) sends nothing, and the message says why
// rather than a bare code; a cause of an earlier failure does not linger.
TEST_F(SessionAndConfig, NoSessionKeySendsNothingAndSaysSo) {
  const QString url = gateway.settings().baseUrl();
  // No key, an empty one, and one of 15 characters, one byte short of the smallest AES key.
  const std::optional<QString> keys[] = {std::nullopt, QString(""), QString("0123456789abcde")};
  for (const auto &key : keys) {
    // A usable key with a bad address fails first and leaves NotHttpsUrl behind, so the check
    // after it shows that the cause is replaced.
    gateway.settings().setBaseUrl("not-a-url");
    lib.setAesKey(ScriptedGateway::kAesKey);
    EXPECT_EQ(lib.activeCert(7, QString("/home/u"), nullptr), rc::kActivateFailed);
    EXPECT_EQ(lib.lastFailure().cause, FailureCause::NotHttpsUrl);
    gateway.settings().setBaseUrl(url);
    lib.setAesKey(key);
    EXPECT_EQ(lib.activeCert(7, QString("/home/u"), nullptr), rc::kActivateFailed);
    EXPECT_EQ(lib.lastFailure().cause, FailureCause::NoSessionKey);
    EXPECT_TRUE(lib.getErrMsg(rc::kActivateFailed).contains("沒有工作階段金鑰"))
        << lib.getErrMsg(rc::kActivateFailed).toStdString();
  }
  // Holds for the whole loop: the calls with the bad address did not reach the gateway either.
  EXPECT_TRUE(gateway.operations().isEmpty());
}
