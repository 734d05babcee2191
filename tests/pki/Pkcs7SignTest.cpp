/*
 * Signs content with a key from a PFX file and lets the openssl command line verify and print the
 * result, so a second reader judges it. The fixture writes a fresh PFX per test from the shared
 * certificate chain. The tests then call signPKCS7 with either the file's path or an already
 * loaded structure, and compare content bytes, printed structure and result codes.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "TestPki.h"
#include "common/CoreServices.h"
#include "common/ResultCodes.h"
#include "pki/RSAUtility.h"
#include "support/OpensslCli.h"
#include "support/TempHome.h"

using namespace testpki;

namespace {
const QString kPassword = QStringLiteral("Secret-1");

// Members are built in declaration order, and two depend on it: home must exist before pfx names a
// path in it, and services before rsa takes it.
class Pkcs7Sign : public ::testing::Test {
 protected:
  const Chain &pki = Chain::get();
  TempHome home;
  CoreServices services;
  RSAUtility rsa{services};
  QString pfx = home.file("cert.pfx");

  // A failed ASSERT here keeps the test body from running, so tests can count on pfx. The leaf,
  // which matches the key, comes after both CAs, so signing with the first certificate would be
  // caught.
  void SetUp() override {
    // The file holds a chain; the signature must still carry the signer's certificate only.
    ASSERT_EQ(rsa.savePfxFile(pki.bundle({pki.root.get(), pki.inter.get(), pki.leaf.get()}),
                              keyPem(pki.leafKey.get()), pfx, kPassword),
              rc::kOk);
  }
};

// Checked by `openssl cms`: an attached signedData over exactly the given bytes, SHA-1, one
// signer without signed attributes, one certificate.
TEST_F(Pkcs7Sign, VerifiesAsAttachedSignedDataOverTheExactBytes) {
  // The explicit length carries the array past the zero byte, where a plain C string would end.
  const QByteArray plain("MIIC request body\r\nwith\nline breaks \xe6\xb8\xac\x00 and a zero", 48);
  std::optional<QByteArray> sign;
  ASSERT_EQ(rsa.signPKCS7(pfx, kPassword, plain, &sign), rc::kOk);
  ASSERT_TRUE(sign);
  const QString sigFile = writeFile(home.file("sig.der"), *sign);

  const QString content = home.file("content.bin");
  const QString signers = home.file("signers.pem");
  // -noverify skips only the certificate chain check, since the test root is in no trust store;
  // the signature over the content is still checked. -binary prevents line-end translation.
  const auto verify = runOpenssl({"cms", "-verify", "-binary", "-inform", "DER", "-in", sigFile,
                                  "-noverify", "-out", content, "-signer", signers});
  ASSERT_TRUE(verify.ok()) << verify.err.constData();
  QFile out(content);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_EQ(out.readAll(), plain);

  const auto certs =
      runOpenssl({"pkcs7", "-inform", "DER", "-in", sigFile, "-print_certs", "-noout"});
  EXPECT_EQ(certs.out.count("subject="), 1);
  EXPECT_TRUE(certs.out.contains("CN = AB12345678-00"));

  const auto print = runOpenssl({"cms", "-cmsout", "-print", "-inform", "DER", "-in", sigFile});
  // Collapsing white space makes the comparisons below independent of how openssl indents and
  // wraps its output.
  const QString text = QString::fromLatin1(print.out).simplified();
  const QString head = text.section("certificates:", 0, 0);
  const QString signer = text.section("signerInfos:", 1).trimmed();
  EXPECT_TRUE(
      head.contains("contentType: pkcs7-signedData (1.2.840.113549.1.7.2) d.signedData: "
                    "version: 1 digestAlgorithms: algorithm: sha1 (1.3.14.3.2.26) "
                    "parameter: NULL encapContentInfo: eContentType: pkcs7-data"))
      << head.toStdString();
  EXPECT_TRUE(text.contains("crls: <ABSENT> signerInfos:"));
  // The signer is named by its certificate's issuer, hence the intermediate's name. Serial 41394
  // is the leaf's hex 00A1B2.
  EXPECT_TRUE(
      signer.startsWith("version: 1 d.issuerAndSerialNumber: issuer: C=TW, O=Test CA "
                        "Org, CN=Test Issuing CA serialNumber: 41394 digestAlgorithm: "
                        "algorithm: sha1 (1.3.14.3.2.26) parameter: NULL signedAttrs: "
                        "<ABSENT> signatureAlgorithm: algorithm: rsaEncryption "
                        "(1.2.840.113549.1.1.1) parameter: NULL signature:"))
      << signer.toStdString();
  EXPECT_TRUE(signer.endsWith("unsignedAttrs: <ABSENT>"));
}

TEST_F(Pkcs7Sign, Failures) {
  std::optional<QByteArray> sign;
  EXPECT_EQ(rsa.signPKCS7(pfx, "wrong", "x", &sign), rc::kPfxWrongPassword);
  EXPECT_EQ(rsa.signPKCS7(home.file("missing.pfx"), kPassword, "x", &sign), rc::kPfxFileUnreadable);

  ossl::Pkcs12Ptr p12;
  ASSERT_EQ(rsa.loadPfx(pfx, kPassword, &p12, nullptr), rc::kOk);
  // With a loaded structure a wrong password is a parse failure, not kPfxWrongPassword as for a
  // path.
  EXPECT_EQ(rsa.signPKCS7(p12.get(), "wrong", "x", &sign), rc::kSignParseFailed);
  EXPECT_EQ(rsa.signPKCS7(nullptr, kPassword, "x", &sign), rc::kSignParseFailed);

  // A structure that holds a certificate but no key.
  ossl::Pkcs12Ptr certOnly(PKCS12_create(kPassword.toUtf8().constData(), nullptr, nullptr,
                                         pki.leaf.get(), nullptr, 0, 0, 0, 0, 0));
  ASSERT_TRUE(certOnly);
  EXPECT_EQ(rsa.signPKCS7(certOnly.get(), kPassword, "x", &sign), rc::kSignKeyMismatch);
  EXPECT_FALSE(sign.has_value());
}

// No -content option is given, so openssl must find the content inside the file: empty content has
// to be embedded as zero bytes, not left out.
TEST_F(Pkcs7Sign, EmptyContentStillSigns) {
  std::optional<QByteArray> sign;
  ASSERT_EQ(rsa.signPKCS7(pfx, kPassword, QByteArray(), &sign), rc::kOk);
  const QString sigFile = writeFile(home.file("sig.der"), *sign);
  EXPECT_TRUE(runOpenssl({"cms", "-verify", "-binary", "-inform", "DER", "-in", sigFile,
                          "-noverify", "-out", home.file("content.bin")})
                  .ok());
}
}  // namespace
