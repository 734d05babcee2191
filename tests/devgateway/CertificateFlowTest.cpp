/*
 * Takes certificates through their whole life against a running gateway: application, activation,
 * renewal and the replacement of the old one. The fixture's helpers send a request, unpack the
 * reply into files, and let the openssl command line judge the result independently of the
 * gateway's own answers. The fnStatus code is followed from step to step, as each step is accepted
 * only in the right state: an issued certificate must be activated before it counts, and a renewal
 * needs both the renewal window and a signature made with the old key.
 */
#include <QRegularExpression>

#include "DevGatewayFixture.h"
#include "support/OpensslCli.h"

namespace {
// The name is written with the most specific part first, CN to C, and is compared as exact text.
const QString kIssuer =
    "CN=VARO Development Issuing CA, OU=Development Gateway, O=VARO Development, C=TW";

struct Issued {
  QString certId;
  QString b64Cert;
  QString certPem;  // file
  QString keyFile;
  QString serial;
};

QString opensslSerial(const QString &certPem) {
  const OpensslResult r = runOpenssl({"x509", "-in", certPem, "-noout", "-serial"});
  // openssl prints whole bytes, so a serial may start with a zero that the gateway's form lacks:
  // "serial=0A1F" becomes "A1F".
  QString serial = QString::fromLatin1(r.out).trimmed().section(u'=', 1);
  while (serial.startsWith(u'0')) serial.remove(0, 1);
  return serial;
}

void expectSignedEndEntity(const DevGatewayProcess &gateway, const QString &certPem,
                           const QString &cn) {
  const QString keys = gateway.dataDir() + "/keys";
  // Only the root is given as trusted; the issuing CA is merely offered for building the chain, so
  // its own signature by the root is checked as well.
  const OpensslResult verify = runOpenssl({"verify", "-CAfile", keys + "/root-ca.pem", "-untrusted",
                                           keys + "/issuing-ca.pem", certPem});
  EXPECT_TRUE(verify.ok()) << verify.out.toStdString() << verify.err.toStdString();
  const OpensslResult text =
      runOpenssl({"x509", "-in", certPem, "-noout", "-text", "-nameopt", "RFC2253"});
  EXPECT_TRUE(text.out.contains("CA:FALSE"));
  EXPECT_TRUE(text.out.contains(("CN=" + cn).toUtf8())) << text.out.toStdString();
}

class CertificateFlowTest : public DevGatewayTest {
 protected:
  Issued apply(GatewayTestClient &client, const QString &cn) {
    const TestRequest request = makeRequest(folder(), cn);
    const GatewayReply reply =
        client.aes("applyCert", {{"csr", request.csr}, {"userId", client.id()}});
    // A refusal is recorded but does not stop the test, so the returned fields may then be empty.
    EXPECT_EQ(reply.code(), "0") << reply.root.value("rtnMsg").toStdString();
    return issued(reply, request.keyFile);
  }
  Issued issued(const GatewayReply &reply, const QString &keyFile) {
    Issued out{reply.certInfo.value("certId"), reply.root.value("cert"), {}, keyFile, {}};
    // The certificate ID in the file name keeps a renewed certificate from overwriting the old
    // one, which is still needed in the same folder.
    out.certPem =
        writeFile(folder() + "/cert-" + out.certId + ".pem", leafPem(folder(), out.b64Cert));
    out.serial = opensslSerial(out.certPem);
    return out;
  }
  // As the tests below show, 10 means nothing applied for, 20 issued but not activated, 00 active,
  // 01 due for renewal and 02 renewed but not activated.
  QString status(GatewayTestClient &client) {
    return client.aes("getFnStatus", {{"cn", client.cn()}}).root.value("fnStatus");
  }
};
}  // namespace

TEST_F(CertificateFlowTest, WholeApplication) {
  auto [user, client] = signedInUser();
  const GatewayReply check = client->pub(
      "doQORIdVerify", {{"id", user.id}, {"pwd", user.pin}, {"birthday", user.birthday}});
  ASSERT_EQ(check.code(), "0");
  const GatewayReply fresh = client->aes("getFnStatus", {{"cn", user.cn()}});
  EXPECT_EQ(fresh.root.value("fnStatus"), "10");
  EXPECT_EQ(fresh.root.value("certCount"), "0");
  EXPECT_EQ(client->aes("qryLastActiveCert", {{"cn", user.cn()}}).code() == "0", false);

  // A request for somebody else's name, or no request at all, is refused.
  const TestRequest foreign = makeRequest(folder(), "B123456789-00");
  // These refusals must leave no trace, because the proper application further down has to succeed
  // for the same user.
  EXPECT_NE(client->aes("applyCert", {{"csr", foreign.csr}, {"userId", user.id}}).code(), "0");
  EXPECT_NE(client->aes("applyCert", {{"csr", ""}, {"userId", user.id}}).code(), "0");
  EXPECT_NE(client->aes("applyCert", {{"csr", "not a request\n"}, {"userId", user.id}}).code(),
            "0");

  const Issued cert = apply(*client, user.cn());
  // The ID must be a decimal number, since the test later adds 1000 to it to get one that was not
  // issued to this user.
  EXPECT_TRUE(QRegularExpression("^\\d+$").match(cert.certId).hasMatch());
  EXPECT_FALSE(cert.b64Cert.contains(u'\n'));
  expectSignedEndEntity(gateway(), cert.certPem, user.cn());
  const OpensslResult bundle = runOpenssl(
      {"pkcs7", "-inform", "DER", "-print_certs", "-in",
       writeFile(folder() + "/bundle.der", QByteArray::fromBase64(cert.b64Cert.toLatin1()))});
  EXPECT_EQ(bundle.out.count("BEGIN CERTIFICATE"), 3) << "end entity, intermediate and root";

  // Issued but not activated: the unfinished application fetches the same certificate.
  EXPECT_EQ(status(*client), "20");
  // The empty request that was refused before is accepted now, because a certificate is waiting
  // for activation; the reply repeats it and issues no second one.
  const GatewayReply again = client->aes("applyCert", {{"csr", ""}, {"userId", user.id}});
  ASSERT_EQ(again.code(), "0");
  EXPECT_EQ(again.certInfo.value("certId"), cert.certId);
  EXPECT_EQ(again.root.value("cert"), cert.b64Cert);
  const GatewayReply pending = client->aes("qryCert", {{"cn", user.cn()}});
  EXPECT_EQ(pending.root.value("actFlg"), "N");

  EXPECT_NE(
      client->aes("activeCert", {{"certApplyId", QString::number(cert.certId.toLongLong() + 1000)}})
          .code(),
      "0");
  ASSERT_EQ(
      client->aes("activeCert", {{"certApplyId", cert.certId}, {"certPath", "/home/u/cert.pfx"}})
          .code(),
      "0");
  const GatewayReply done = client->aes("getFnStatus", {{"cn", user.cn()}});
  EXPECT_EQ(done.root.value("fnStatus"), "00");
  EXPECT_EQ(done.root.value("certCount"), "1");
  EXPECT_EQ(done.root.value("effectCertCount"), "1");

  const GatewayReply info = client->aes("qryCert", {{"cn", user.cn()}});
  ASSERT_EQ(info.code(), "0");
  EXPECT_EQ(info.root.value("certUserId"), user.id);
  EXPECT_EQ(info.root.value("cn"), user.cn());
  EXPECT_EQ(info.root.value("issuer"), kIssuer);
  EXPECT_EQ(info.root.value("serial"), cert.serial);
  EXPECT_EQ(info.root.value("actFlg"), "Y");
  EXPECT_EQ(info.root.value("state"), "1");
  EXPECT_FALSE(info.root.value("stateMessage").isEmpty());
  // Times are 14 digits without separators, such as 20240101120000.
  for (const char *key : {"notBefore", "notAfter"}) {
    EXPECT_TRUE(QRegularExpression("^\\d{14}$").match(info.root.value(key)).hasMatch()) << key;
  }
  const GatewayReply last = client->aes("qryLastActiveCert", {{"cn", user.cn()}});
  EXPECT_EQ(last.root.value("hexSerial"), cert.serial);
  EXPECT_EQ(last.root.value("issuer"), kIssuer);

  // Nothing more to apply for.
  EXPECT_NE(
      client->aes("applyCert", {{"csr", makeRequest(folder(), user.cn()).csr}, {"userId", user.id}})
          .code(),
      "0");

  const QByteArray log = gateway().serverLog();
  // Finding the command name first shows that the log was really written, so that the missing
  // secrets below mean something.
  EXPECT_TRUE(log.contains("applyCert"));
  for (const QString &secret : {user.password, user.pin, user.birthday}) {
    EXPECT_FALSE(log.contains(secret.toUtf8())) << "the log holds a secret";
  }
}

TEST_F(CertificateFlowTest, RenewalNewAndUnfinished) {
  auto [user, client] = signedInUser();
  const Issued old = apply(*client, user.cn());
  ASSERT_EQ(client->aes("activeCert", {{"certApplyId", old.certId}}).code(), "0");
  const TestRequest request = makeRequest(folder(), user.cn());
  // The signature covers the exact bytes of the new request and is made with the old certificate's
  // key, which ties the renewal to its holder.
  const QString goodSign = signWith(folder(), request.csr.toUtf8(), old.certPem, old.keyFile);
  // Bound by name: clang 14 cannot capture a structured binding.
  const auto renew = [&session = *client](const QString &serial, const QString &csr,
                                          const QString &sign) {
    return session.aes("renewCert", {{"hexSerial", serial}, {"csr", csr}, {"sign", sign}});
  };
  // The same three arguments succeed later in this test; only the renewal window, opened by the
  // admin command, makes the difference.
  EXPECT_NE(renew(old.serial, request.csr, goodSign).code(), "0")
      << "not yet in the renewal window";

  ASSERT_EQ(gateway().admin({"renewal-window", "--id", user.id}), 0);
  EXPECT_EQ(status(*client), "01");

  // Signed by a stranger's certificate, over other bytes, or naming another serial.
  const TestRequest stranger = makeRequest(folder(), user.cn());
  const QString strangerCert = folder() + "/stranger.pem";
  // The stranger's certificate carries the user's own common name, so a matching name alone must
  // not be enough.
  runOpenssl({"req", "-x509", "-key", stranger.keyFile, "-subj", "/CN=" + user.cn(), "-days", "1",
              "-out", strangerCert});
  struct Case {
    const char *what;
    QString serial, csr, sign;
  } refusals[] = {
      {"stranger's signature", old.serial, request.csr,
       signWith(folder(), request.csr.toUtf8(), strangerCert, stranger.keyFile)},
      {"signature over other bytes", old.serial, request.csr,
       signWith(folder(), request.csr.toUtf8() + "x", old.certPem, old.keyFile)},
      {"wrong serial", old.serial + "0", request.csr, goodSign},
      {"signature not base64", old.serial, request.csr, "@@@"},
      {"no request", old.serial, "", ""},
  };
  for (const Case &c : refusals) {
    const GatewayReply reply = renew(c.serial, c.csr, c.sign);
    EXPECT_NE(reply.code(), "0") << c.what;
    EXPECT_NE(reply.code(), "<none>") << c.what;
  }
  // None of the refused attempts may have started a renewal, or the status would have moved on to
  // 02.
  EXPECT_EQ(status(*client), "01");

  const GatewayReply renewed = renew(old.serial, request.csr, goodSign);
  ASSERT_EQ(renewed.code(), "0") << renewed.root.value("rtnMsg").toStdString();
  const Issued fresh = issued(renewed, request.keyFile);
  expectSignedEndEntity(gateway(), fresh.certPem, user.cn());
  EXPECT_NE(fresh.serial, old.serial);

  // Unfinished renewal: empty request and signature fetch the same certificate again.
  EXPECT_EQ(status(*client), "02");
  const GatewayReply again = renew(old.serial, "", "");
  ASSERT_EQ(again.code(), "0");
  EXPECT_EQ(again.certInfo.value("certId"), fresh.certId);
  // Until the new certificate is activated, the old one remains the last active one.
  EXPECT_EQ(client->aes("qryLastActiveCert", {{"cn", user.cn()}}).root.value("serial"), old.serial);

  ASSERT_EQ(client->aes("activeCert", {{"certApplyId", fresh.certId}}).code(), "0");
  EXPECT_EQ(status(*client), "00");
  EXPECT_EQ(client->aes("qryLastActiveCert", {{"cn", user.cn()}}).root.value("hexSerial"),
            fresh.serial);
  EXPECT_EQ(client->aes("qryCert", {{"cn", user.cn()}}).root.value("serial"), fresh.serial);
  // Activation is final: the replaced certificate cannot be made active again.
  EXPECT_NE(client->aes("activeCert", {{"certApplyId", old.certId}}).code(), "0") << "replaced";
}

TEST_F(CertificateFlowTest, DerRepliesWhenConfigured) {
  DevGatewayProcess der({"--cert-format", "der"}, gateway().dataDir());
  ASSERT_TRUE(der.started());
  // The settings must point to the second gateway before the user signs in, or the requests would
  // go to the fixture's own. Both work on one data folder, so the CA files under gateway() still
  // fit.
  der.applySettings(settings);
  auto [user, client] = signedInUser();
  const Issued cert = apply(*client, user.cn());
  // The same reply field now holds a single certificate; a PKCS#7 bundle, as in the default
  // format, would not parse as x509.
  const OpensslResult single = runOpenssl(
      {"x509", "-inform", "DER", "-noout", "-in",
       writeFile(folder() + "/single.der", QByteArray::fromBase64(cert.b64Cert.toLatin1()))});
  EXPECT_TRUE(single.ok());
  expectSignedEndEntity(gateway(), cert.certPem, user.cn());
}
