#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include "TestPki.h"
#include "common/CoreServices.h"
#include "pki/CertInfoBuilder.h"
#include "pki/RSAUtility.h"
#include "support/OpensslCli.h"

using namespace testpki;

namespace {
CoreServices services;
const RSAUtility rsa(services);

EVP_PKEY *sharedKey() {
  return Chain::get().otherKey.get();
}

ossl::X509Ptr certWith(const QList<NameEntry> &subject, const QByteArray &serial = "01",
                       const QByteArray &notBefore = "20250101000000Z") {
  CertPlan plan;
  plan.subject = subject;
  plan.serialHex = serial;
  plan.notBefore = notBefore;
  return makeCert(plan, sharedKey());
}

QString opensslField(const X509 *cert, const char *option) {
  const auto out = runOpenssl({"x509", "-noout", option}, certPem(cert));
  return QString::fromLatin1(out.out).trimmed().section('=', 1);
}

// openssl prints "Dec 31 16:00:00 2024 GMT"; the record holds it in local time.
QString opensslLocalTime(const X509 *cert, const char *option) {
  const QString text = opensslField(cert, option).simplified().remove(" GMT");
  QDateTime utc = QLocale::c().toDateTime(text, "MMM d HH:mm:ss yyyy");
  utc.setTimeZone(QTimeZone::utc());
  return utc.toLocalTime().toString("yyyyMMddHHmmss");
}

// Every field against what the openssl command line prints for the same certificate.
TEST(CertInfo, MatchesOpensslView) {
  const Chain &pki = Chain::get();
  const CertInfo info = CertInfoBuilder::build(pki.leaf.get());
  EXPECT_EQ(info.keys(), QStringList({"certHash", "certUserId", "cn", "issuer", "notAfter",
                                      "notBefore", "o", "ou", "serial", "subject"}));
  EXPECT_EQ(info.value("cn"), "AB12345678-00");
  EXPECT_EQ(info.value("certUserId"), "AB12345678");
  EXPECT_EQ(info.value("ou"), "Unit");
  EXPECT_EQ(info.value("o"), "Org");
  EXPECT_EQ(info.value("subject"), "CN=AB12345678-00, OU=Unit, O=Org, C=TW");
  EXPECT_EQ(info.value("issuer"), "CN=Test Issuing CA, O=Test CA Org, C=TW");
  EXPECT_EQ(info.value("serial"), "A1B2");
  EXPECT_EQ(info.value("serial"),
            opensslField(pki.leaf.get(), "-serial").remove(QRegularExpression("^0+")));
  EXPECT_EQ(info.value("certHash"), opensslField(pki.leaf.get(), "-fingerprint").remove(':'));
  EXPECT_EQ(info.value("certHash").size(), 40);
  EXPECT_EQ(info.value("notBefore"), opensslLocalTime(pki.leaf.get(), "-startdate"));
  EXPECT_EQ(info.value("notAfter"), opensslLocalTime(pki.leaf.get(), "-enddate"));
  EXPECT_EQ(info.value("notBefore"), "20250101080000");  // 2025-01-01 00:00 UTC in Taipei
}

TEST(CertInfo, OneLineNames) {
  struct Case {
    QList<NameEntry> subject;
    const char *line;
  } cases[] = {
      {{{NID_commonName, "A"}, {NID_organizationName, "Org"}}, "CN=A, O=Org"},
      {{{NID_organizationName, "Org"}}, "CN=, O=Org"},
      {{{NID_countryName, "TW"},
        {NID_stateOrProvinceName, "Taiwan"},
        {NID_localityName, "Taipei"},
        {NID_pkcs9_emailAddress, "a@b.tw"},
        {NID_serialNumber, "42"},
        {NID_commonName, "A"}},
       "CN=A, L=Taipei, S=Taiwan, C=TW"},
      {{{NID_commonName, "A, B=C"},
        {NID_organizationalUnitName, "U1"},
        {NID_organizationalUnitName, "U2"}},
       "CN=A, B=C, OU=U1"},
  };
  for (const Case &c : cases) {
    const auto cert = certWith(c.subject);
    EXPECT_EQ(CertInfoBuilder::build(cert.get()).value("subject"), c.line);
  }
}

TEST(CertInfo, NamePartsOfEveryStringType) {
  const QByteArray bmp("\x6e\x2c\x8a\x66", 4);  // U+6E2C U+8A66 as UTF-16BE
  const auto cert = certWith({{NID_commonName, bmp, V_ASN1_BMPSTRING},
                              {NID_organizationName, "\xe6\xb8\xac", V_ASN1_UTF8STRING},
                              {NID_organizationalUnitName, "caf\xe9", V_ASN1_T61STRING},
                              {NID_localityName, "", V_ASN1_UTF8STRING},
                              {NID_countryName, "TW", V_ASN1_PRINTABLESTRING}});
  const X509_NAME *name = X509_get_subject_name(cert.get());
  EXPECT_EQ(rsa.getX509NamePart(name, NID_commonName), QStringLiteral("\u6e2c\u8a66"));
  EXPECT_EQ(rsa.getX509NamePart(name, NID_organizationName), QStringLiteral("\u6e2c"));
  EXPECT_EQ(rsa.getX509NamePart(name, NID_organizationalUnitName), QStringLiteral("caf\u00e9"));
  EXPECT_EQ(rsa.getX509NamePart(name, NID_localityName), "");
  EXPECT_EQ(rsa.getX509NamePart(name, NID_countryName), "TW");
  EXPECT_EQ(rsa.getX509NamePart(name, NID_stateOrProvinceName), "");
  EXPECT_EQ(rsa.getX509NamePart(nullptr, NID_commonName), "");
}

TEST(CertInfo, SerialNumbers) {
  struct Case {
    const char *serial;
    const char *text;
  } cases[] = {
      {"01", "1"},
      {"0100", "100"},
      {"00A1B2", "A1B2"},
      {"00", "0"},
      {"7FFFFFFFFFFFFFFF", "7FFFFFFFFFFFFFFF"},
      {"00FFFFFFFFFFFFFFFF01", "FFFFFFFFFFFFFFFF01"},
      {"-1F", "-1F"},
      {"-8000000000000001", "-8000000000000001"},
  };
  for (const Case &c : cases) {
    const auto cert = certWith({{NID_commonName, "A"}}, c.serial);
    EXPECT_EQ(CertInfoBuilder::build(cert.get()).value("serial"), c.text) << c.serial;
  }
}

TEST(CertInfo, UserIdFromCommonName) {
  const QPair<QString, QString> cases[] = {
      {"AB12345678-01", "AB12345678"},
      {"AB12345678", "AB12345678"},
      {"a1 b2", "a1"},
      {"", ""},
      {"-AB1", "-AB1"},
      {"\u00e9AB", "\u00e9AB"},
      {"AB\u00e9", "AB"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(rsa.getCertUserIdFromCn(c.first), c.second) << c.first.toStdString();
}

// Tests run with TZ=Asia/Taipei: UTC+8, with daylight saving in some years (1974 among them).
TEST(CertInfo, TimesInLocalTime) {
  struct Case {
    int type;
    const char *text;
    std::optional<QString> local;
  } cases[] = {
      {V_ASN1_UTCTIME, "241231160000Z", "20250101000000"},
      {V_ASN1_UTCTIME, "491231235959Z", "20500101075959"},
      {V_ASN1_UTCTIME, "500101000000Z", "19500101080000"},
      {V_ASN1_UTCTIME, "740701000000Z", "19740701090000"},
      {V_ASN1_UTCTIME, "2412311600Z", std::nullopt},
      {V_ASN1_GENERALIZEDTIME, "20241231160000Z", "20250101000000"},
      {V_ASN1_GENERALIZEDTIME, "20241231160000.123Z", "20250101000000"},
      {V_ASN1_GENERALIZEDTIME, "20241231160000+0100", "20250101000000"},
      {V_ASN1_GENERALIZEDTIME, "19010101000000Z", "19010101080000"},
      {V_ASN1_GENERALIZEDTIME, "19001231160000Z", std::nullopt},
      {V_ASN1_GENERALIZEDTIME, "20241301000000Z", std::nullopt},
      {V_ASN1_GENERALIZEDTIME, "garbage", std::nullopt},
      {V_ASN1_UTF8STRING, "20241231160000Z", std::nullopt},
  };
  for (const Case &c : cases) {
    ASN1_STRING *time = ASN1_STRING_type_new(c.type);
    ASN1_STRING_set(time, c.text, -1);
    EXPECT_EQ(rsa.asn1TimeToLocalTimeStr(time), c.local) << c.text;
    ASN1_STRING_free(time);
  }
  EXPECT_EQ(rsa.asn1TimeToLocalTimeStr(nullptr), std::nullopt);
}

TEST(CertInfo, UnreadableTimeGivesEmptyText) {
  const auto cert = certWith({{NID_commonName, "A"}}, "01", "18991231000000Z");
  const CertInfo info = CertInfoBuilder::build(cert.get());
  EXPECT_EQ(info.value("notBefore", "absent"), "");
  EXPECT_EQ(info.value("notAfter"), "20350101080000");
}
}  // namespace
