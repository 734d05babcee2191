// The gateway client's operations against the development gateway.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "common/CoreServices.h"
#include "common/GatewaySettings.h"
#include "common/ResultCodes.h"
#include "common/TransportState.h"
#include "gateway/VAROLib.h"
#include "support/DevGatewayProcess.h"
#include "support/SignedInDemoUser.h"
#include "support/TempHome.h"

namespace {
const QString kPfxPassword = "Abcd1234x";

class DevGatewayFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(demo.signIn(), "");
    cn = demo.cn();
  }

  QString status() {
    std::optional<QString> fn, err;
    int32_t a = 0, b = 0;
    EXPECT_EQ(lib.getFnStatus(cn, &fn, &a, &b, &err), 0);
    return fn.value_or("");
  }
  // An application issued and saved; activated unless told otherwise.
  QString applyAndSave(bool activate = true) {
    std::optional<QString> key, cert, err;
    std::optional<CertInfo> record;
    EXPECT_EQ(lib.applyCert(cn, &key, &cert, &record, &err), 0);
    const QString path = home.file("Desktop/VARO/mine.pfx");
    EXPECT_EQ(lib.exportCert(*cert, key, path, kPfxPassword, &err), 0);
    if (activate) {
      EXPECT_EQ(lib.activeCert(record->value("certId").toInt(), home.file("Desktop/VARO"), &err),
                0);
    }
    return path;
  }

  TempHome home;
  DevGatewayProcess gateway;
  GatewaySettings settings;
  CoreServices services;
  TransportState transport{settings, services};
  VAROLib lib{transport};
  SignedInDemoUser demo{gateway, settings, lib};
  QString cn;
};

TEST_F(DevGatewayFlow, SignInHoldsSessionAndDerivesPath) {
  EXPECT_FALSE(lib.getSessionId().value_or("").isEmpty());
  EXPECT_TRUE(lib.getTargetUrl("getFnStatus").startsWith(gateway.url() + "SID:"));
  EXPECT_EQ(lib.getSysCfg("env.userPfxFilePath"),
            home.path() + "/Desktop/VARO/" + gateway.demoId() + ".pfx");
  EXPECT_EQ(lib.getCurrentPfxFilePwd(), QString(""));
  EXPECT_EQ(status(), "10");
}

TEST_F(DevGatewayFlow, RefusalsAndNoAnswer) {
  VAROLib other(transport);
  std::optional<QString> err;
  EXPECT_EQ(other.login(gateway.demoId(), "wrong-password", &err), rc::kLoginRefused);
  EXPECT_TRUE(err && err->contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]")));
  EXPECT_FALSE(other.getSessionId());
  settings.setBaseUrl("https://127.0.0.1:1/KVETH/api/");
  EXPECT_EQ(other.login(gateway.demoId(), gateway.demoPassword(), &err), 1);
  std::optional<QString> unused;
  EXPECT_EQ(other.versionCheck(&unused), rc::kVersionNoAnswer);
}

TEST_F(DevGatewayFlow, IdentityCheck) {
  std::optional<QString> err;
  EXPECT_EQ(lib.qorIDVerify(gateway.demoId(), gateway.demoPin(), gateway.demoBirthday(), &err), 0);
  EXPECT_EQ(lib.qorIDVerify(gateway.demoId(), gateway.demoPin(), "19000101", &err),
            rc::kLoginRefused);
  EXPECT_TRUE(err->startsWith("<"));
}

TEST_F(DevGatewayFlow, ApplicationActivationAndQueries) {
  const QString path = applyAndSave();
  EXPECT_EQ(QFile::permissions(path) & 0x0777, QFileDevice::Permissions(0x0600));
  EXPECT_TRUE(status().startsWith('0'));

  std::optional<CertInfo> server, local;
  std::optional<QString> err;
  ASSERT_EQ(lib.qrySvrCertInfo(cn, &server, &err), 0);
  EXPECT_TRUE(server->contains("rtnCode") && server->contains("rtnMsg"));
  EXPECT_EQ(server->value("cn"), cn);
  EXPECT_EQ(server->value("actFlg"), "Y");
  ASSERT_EQ(lib.qryClntCertInfo(cn, path, kPfxPassword, &local, &err), 0);
  EXPECT_EQ(local->value("serial"), server->value("serial"));

  const auto last = lib.getLastActiveCertInfo(cn);
  ASSERT_TRUE(last);
  EXPECT_TRUE(last->contains("rtnCode"));
  EXPECT_TRUE(lib.getClientCertInfo(path, kPfxPassword, cn, last->value("issuer"),
                                    last->value("serial"), std::nullopt));
  EXPECT_FALSE(lib.getClientCertInfo(path, kPfxPassword, cn, std::nullopt, "ABC", std::nullopt));
  EXPECT_FALSE(
      lib.getClientCertInfo(path, "wrong", std::nullopt, std::nullopt, std::nullopt, std::nullopt));
}

TEST_F(DevGatewayFlow, UnfinishedApplicationUsesStoredKey) {
  std::optional<QString> key, cert, err;
  std::optional<CertInfo> record;
  ASSERT_EQ(lib.applyCert(cn, &key, &cert, &record, &err), 0);  // issued, never saved
  EXPECT_EQ(status().left(1), "2");
  std::optional<QString> key2, cert2;
  std::optional<CertInfo> record2;
  ASSERT_EQ(lib.applyCert(cn, &key2, &cert2, &record2, &err), 0);
  EXPECT_EQ(key2, QString(""));
  EXPECT_EQ(cert2, cert);
  const QString path = home.file("later.pfx");
  EXPECT_EQ(lib.exportCert(*cert2, key2, path, kPfxPassword, &err),
            0);  // key found among key files
  EXPECT_EQ(lib.activeCert(record2->value("certId").toInt(), std::nullopt, &err), 0);
  EXPECT_TRUE(status().startsWith('0'));
}

TEST_F(DevGatewayFlow, RenewalSignedThenUnfinishedThenRefused) {
  const QString path = applyAndSave();
  std::optional<QString> cert, err;
  std::optional<CertInfo> record;
  EXPECT_EQ(lib.renewCert(cn, path, kPfxPassword, &cert, &record, &err), rc::kRenewNotAllowed);
  ASSERT_EQ(gateway.admin({"renewal-window", "--id", gateway.demoId()}), 0);
  EXPECT_EQ(status(), "01");
  EXPECT_EQ(lib.renewCert(cn, path, "wrong", &cert, &record, &err), rc::kPfxWrongPassword);
  ASSERT_EQ(lib.renewCert(cn, path, kPfxPassword, &cert, &record, &err), 0);
  EXPECT_EQ(status(), "02");
  std::optional<QString> again;
  std::optional<CertInfo> againRecord;
  ASSERT_EQ(lib.renewCert(cn, "", "", &again, &againRecord, &err), 0);  // no old file needed
  EXPECT_EQ(again, cert);
  EXPECT_EQ(lib.exportCert(*again, std::nullopt, home.file("renewed.pfx"), kPfxPassword, &err), 0);
  EXPECT_EQ(lib.activeCert(againRecord->value("certId").toInt(), std::nullopt, &err), 0);
  EXPECT_EQ(status(), "00");
  EXPECT_EQ(lib.activeCert(999999, std::nullopt, &err), rc::kActivateFailed);
}

TEST_F(DevGatewayFlow, ExportFailuresWriteNothing) {
  std::optional<QString> key, cert, err;
  std::optional<CertInfo> record;
  ASSERT_EQ(lib.applyCert(cn, &key, &cert, &record, &err), 0);
  const QString path = home.file("x.pfx");
  EXPECT_EQ(lib.exportCert("bm90IGEgY2VydA==", key, path, kPfxPassword, &err), rc::kPfxKeyMismatch);
  EXPECT_FALSE(QFileInfo::exists(path));
  QDir(home.path() + "/.zelp").removeRecursively();
  EXPECT_EQ(lib.exportCert(*cert, std::nullopt, path, kPfxPassword, &err), 1);  // no key file
  EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(DevGatewayFlow, UpdateDownloadLandsWithoutExecuteBit) {
  const QString path = lib.dlNewClient();
  ASSERT_EQ(path, home.path() + "/Downloads/VARO.pkg");
  EXPECT_GT(QFileInfo(path).size(), 0);
  EXPECT_FALSE(QFileInfo(path).isExecutable());
}
}  // namespace

namespace {
TEST(DevGatewayVersion, RefusedVersionAndDerFormat) {
  TempHome home;
  DevGatewayProcess gateway({"--accept-versions", "2.0", "--cert-format", "der"});
  ASSERT_TRUE(gateway.started());
  GatewaySettings settings;
  gateway.applySettings(settings);
  CoreServices services;
  TransportState transport(settings, services);
  VAROLib lib(transport);
  std::optional<QString> unused;
  EXPECT_EQ(lib.versionCheck(&unused), rc::kVersionRefused);
}
}  // namespace
