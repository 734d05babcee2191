// What the certificate operations put on the wire, read back by a scripted gateway.
#include <gtest/gtest.h>

#include <QDir>

#include "ScriptedGateway.h"
#include "common/CoreServices.h"
#include "common/ResultCodes.h"
#include "common/TransportState.h"
#include "gateway/VAROLib.h"
#include "support/OpensslCli.h"
#include "support/TempHome.h"

namespace {
const QString kOk = "<Root><rtnCode>0</rtnCode></Root>";

QString status(const char *fn) {
  return QString(
             "<Root><rtnCode>0</rtnCode><fnStatus>%1</fnStatus><certCount>1</certCount>"
             "<effectCertCount>1</effectCertCount></Root>")
      .arg(fn);
}

class CertificateRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    lib.setAesKey(ScriptedGateway::kAesKey);
    lib.setSessionId(QString("S9"));
    lib.setUserIdno(QString("A123456789"));
  }
  TestHttpsServer::Request last(const QString &op) {
    for (const auto &r : gateway.requests()) {
      if (r.path.endsWith("/" + op)) return r;
    }
    ADD_FAILURE() << "no request " << op.toStdString();
    return {};
  }
  int keyFiles() const {
    return QDir(home.path() + "/.zelp").entryList({"*.p8"}, QDir::Files).size();
  }

  TempHome home;
  ScriptedGateway gateway;
  CoreServices services;
  TransportState transport{gateway.settings(), services};
  VAROLib lib{transport};
};

TEST_F(CertificateRequest, NewApplicationSendsStrippedRequest) {
  gateway.script("getFnStatus", status("10"));
  gateway.script("applyCert",
                 "<Root><rtnCode>0</rtnCode><cert>MIIB</cert>"
                 "<certInfo><certId>42</certId><x>y</x></certInfo></Root>");
  std::optional<QString> key, cert, err;
  std::optional<CertInfo> record;
  ASSERT_EQ(lib.applyCert("A123456789-00", &key, &cert, &record, &err), 0);
  EXPECT_TRUE(key->startsWith("-----BEGIN PRIVATE KEY-----"));
  EXPECT_EQ(cert, QString("MIIB"));
  EXPECT_EQ(record->value("certId"), "42");
  const auto req = last("applyCert");
  const QString csr = gateway.plain(req, "csr");
  EXPECT_FALSE(csr.contains("-----"));
  EXPECT_TRUE(csr.endsWith("\n"));
  EXPECT_FALSE(csr.endsWith("\n\n"));
  EXPECT_TRUE(csr.contains("\n"));
  EXPECT_EQ(gateway.plain(req, "userId"), "A123456789");
  // The stripped text is still the request: re-armoured, openssl verifies it.
  const QString pem =
      "-----BEGIN CERTIFICATE REQUEST-----\n" + csr + "-----END CERTIFICATE REQUEST-----\n";
  EXPECT_TRUE(runOpenssl({"req", "-verify", "-noout"}, pem.toUtf8()).ok());
  EXPECT_EQ(keyFiles(), 1);
}

TEST_F(CertificateRequest, UnfinishedApplicationSendsEmptyRequest) {
  gateway.script("getFnStatus", status("20"));
  gateway.script("applyCert",
                 "<Root><rtnCode>0</rtnCode><certInfo><certId>7</certId></certInfo></Root>");
  std::optional<QString> key, cert, err;
  std::optional<CertInfo> record;
  ASSERT_EQ(lib.applyCert("A123456789-00", &key, &cert, &record, &err), 0);
  EXPECT_EQ(key, QString(""));
  EXPECT_EQ(cert, QString(""));  // no cert element
  EXPECT_EQ(last("applyCert").form.value("csr"), QString(""));
  EXPECT_EQ(keyFiles(), 0);
}

TEST_F(CertificateRequest, NothingToApplyAssignsNothing) {
  gateway.script("getFnStatus", status("01"));
  std::optional<QString> key("kept"), cert, err;
  std::optional<CertInfo> record;
  EXPECT_EQ(lib.applyCert("A123456789-00", &key, &cert, &record, &err), 0);
  EXPECT_EQ(key, QString("kept"));
  EXPECT_EQ(gateway.operations(), QStringList{"getFnStatus"});
}

TEST_F(CertificateRequest, RefusedApplicationPassesMessage) {
  gateway.script("getFnStatus", status("10"));
  gateway.script("applyCert", "<Root><rtnCode>A9</rtnCode><rtnMsg>憑證名稱不符</rtnMsg></Root>");
  std::optional<QString> key, cert, err;
  std::optional<CertInfo> record;
  EXPECT_EQ(lib.applyCert("A123456789-00", &key, &cert, &record, &err), rc::kApplyFailed);
  EXPECT_EQ(err, QString("憑證名稱不符"));
  EXPECT_FALSE(cert || record);
}

TEST_F(CertificateRequest, RenewalStatesBeforeAnyKey) {
  gateway.script("qryLastActiveCert", "<Root><rtnCode>0</rtnCode><serial>1A2B</serial></Root>");
  for (const char *state : {"00", "03"}) {
    gateway.script("getFnStatus", status(state));
    std::optional<QString> cert, err;
    std::optional<CertInfo> record;
    EXPECT_EQ(lib.renewCert("A123456789-00", "", "", &cert, &record, &err), rc::kRenewNotAllowed);
  }
  EXPECT_EQ(keyFiles(), 0);
  gateway.script("qryLastActiveCert", "<Root><rtnCode>5</rtnCode></Root>");
  std::optional<QString> cert, err;
  std::optional<CertInfo> record;
  EXPECT_EQ(lib.renewCert("A123456789-00", "", "", &cert, &record, &err), rc::kNoAnswer);
}

TEST_F(CertificateRequest, UnfinishedRenewalSendsEmptyRequestAndSignature) {
  gateway.script("getFnStatus", status("02"));
  gateway.script("qryLastActiveCert", "<Root><rtnCode>0</rtnCode><serial>1A2B</serial></Root>");
  gateway.script(
      "renewCert",
      "<Root><rtnCode>0</rtnCode><cert>MIIC</cert><certInfo><certId>3</certId></certInfo></Root>");
  std::optional<QString> cert, err;
  std::optional<CertInfo> record;
  ASSERT_EQ(lib.renewCert("A123456789-00", "", "", &cert, &record, &err), 0);
  const auto req = last("renewCert");
  EXPECT_EQ(req.form.value("csr"), QString(""));
  EXPECT_EQ(req.form.value("sign"), QString(""));
  EXPECT_EQ(gateway.plain(req, "hexSerial"), "1A2B");
  gateway.script("renewCert", "<Root><rtnCode>X</rtnCode><rtnMsg>拒絕</rtnMsg></Root>");
  EXPECT_EQ(lib.renewCert("A123456789-00", "", "", &cert, &record, &err), rc::kRenewRefused);
}

TEST_F(CertificateRequest, ActivationWithAndWithoutPath) {
  gateway.script("activeCert", kOk);
  std::optional<QString> err;
  ASSERT_EQ(lib.activeCert(-5, QString("/home/u/Desktop/Cert"), &err), 0);
  ASSERT_EQ(lib.activeCert(12, std::nullopt, &err), 0);
  const auto reqs = gateway.requests();
  EXPECT_EQ(gateway.plain(reqs[0], "certApplyId"), "-5");
  EXPECT_EQ(gateway.plain(reqs[0], "certPath"), "/home/u/Desktop/Cert");
  EXPECT_FALSE(reqs[1].form.contains("certPath"));
  EXPECT_EQ(reqs[1].form.keys(), (QList<QString>{"certApplyId", "osType"}));
  gateway.script("activeCert", "<Root><rtnCode>1</rtnCode></Root>");
  EXPECT_EQ(lib.activeCert(12, std::nullopt, &err), rc::kActivateFailed);
  EXPECT_FALSE(err);
}

TEST_F(CertificateRequest, QueriesMapWholeRoot) {
  gateway.script("qryCert", "<Root><rtnCode>0</rtnCode><rtnMsg>成功</rtnMsg><cn>A-00</cn></Root>");
  std::optional<CertInfo> info;
  std::optional<QString> err;
  ASSERT_EQ(lib.qrySvrCertInfo("A-00", &info, &err), 0);
  EXPECT_EQ(info->value("rtnCode"), "0");
  EXPECT_EQ(info->value("rtnMsg"), "成功");
  gateway.script("qryCert", "<Root><rtnCode>8</rtnCode><rtnMsg>查無憑證</rtnMsg></Root>");
  std::optional<CertInfo> untouched;
  EXPECT_EQ(lib.qrySvrCertInfo("A-00", &untouched, &err), rc::kQueryCertRefused);
  EXPECT_EQ(err, QString("查無憑證"));
  EXPECT_FALSE(untouched);
}
}  // namespace
