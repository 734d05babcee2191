// The kept session as a gateway sees it: one connection, cookies, the User-Agent; and the
// update package counts only a final 2xx.
#include <gtest/gtest.h>

#include <QFile>

#include "ScriptedGateway.h"
#include "common/CoreServices.h"
#include "common/TransportState.h"
#include "gateway/VAROLib.h"
#include "support/TempHome.h"

namespace {
const QString kCn = "A123456789-00";

TEST(KeptSession, OneConnectionCarriesASignedInSequence) {
  TempHome home;
  ScriptedGateway gateway;
  gateway.script("doLogin", "<Root><rtnCode>0</rtnCode><aeskey>" + ScriptedGateway::kAesKey +
                                "</aeskey><sessionId>S7</sessionId><cn>" + kCn + "</cn></Root>");
  gateway.script("getSysCfg",
                 "<Root><rtnCode>0</rtnCode><pfx.pwd.minLen>8</pfx.pwd.minLen></Root>");
  gateway.script("getFnStatus", "<Root><rtnCode>0</rtnCode><fnStatus>20</fnStatus></Root>");
  gateway.script("qryCert", "<Root><rtnCode>0</rtnCode><cn>" + kCn + "</cn></Root>");
  gateway.script("doLogout", "<Root><rtnCode>0</rtnCode></Root>");
  gateway.setCookieOnce("GWROUTE=node-7");

  CoreServices services;

  TransportState transport(gateway.settings(), services);
  VAROLib lib(transport);
  std::optional<QString> err, status;
  std::optional<CertInfo> info;
  int32_t count = 0, effective = 0;
  ASSERT_EQ(lib.login("A123456789", "pw", &err), 0);  // sign-in and configuration
  ASSERT_EQ(lib.getFnStatus(kCn, &status, &count, &effective, &err), 0);
  ASSERT_EQ(lib.qrySvrCertInfo(kCn, &info, &err), 0);
  ASSERT_EQ(lib.logout(kCn), 0);

  EXPECT_EQ(gateway.operations(),
            (QStringList{"doLogin", "getSysCfg", "getFnStatus", "qryCert", "doLogout"}));
  EXPECT_EQ(gateway.server().connections(), 1);
  EXPECT_EQ(gateway.server().handshakes(), 1);
  const auto requests = gateway.requests();
  const QStringList allowed{"host", "user-agent", "content-type", "content-length", "cookie"};
  for (size_t i = 0; i < requests.size(); ++i) {
    const auto &headers = requests[i].headers;
    EXPECT_EQ(headers.value("user-agent"), "VARO/1.0 (Linux)") << i;
    EXPECT_EQ(headers.value("cookie"), i == 0 ? QString() : QString("GWROUTE=node-7")) << i;
    for (const QString &name : headers.keys())
      EXPECT_TRUE(allowed.contains(name)) << name.toStdString();
  }
}

TEST(KeptSession, UpdatePackageNeedsAFinal2xx) {
  TempHome home;
  ScriptedGateway gateway;
  TestHttpsServer packages(TestHttpsServer::documents("PKG", "application/octet-stream"));
  const QString origin = QStringLiteral("127.0.0.1:%1").arg(packages.port());
  const QString target = home.file("Downloads/VARO.pkg");
  const struct {
    QString url;
    bool saved;
  } cases[] = {
      {"https://" + origin + "/tohttps://" + origin + "/doc", true},
      {"https://" + origin + "/tohttp://" + origin + "/doc", false},
      {"https://" + origin + "/missing", false},
      {"https://" + origin + "/broken", false},
  };
  for (const auto &c : cases) {
    QFile::remove(target);
    gateway.script("getSysCfg",
                   "<Root><rtnCode>0</rtnCode><app.mac.dlUrl>" + c.url + "</app.mac.dlUrl></Root>");
    CoreServices services;
    TransportState transport(gateway.settings(), services);
    VAROLib lib(transport);
    EXPECT_EQ(lib.dlNewClient(), c.saved ? target : QString("")) << c.url.toStdString();
    EXPECT_EQ(QFile::exists(target), c.saved) << c.url.toStdString();
  }
}
}  // namespace
