// Files made by `openssl pkcs12 -export` under the older derivation of a non-ASCII password:
// each UTF-8 byte of the password widened to one BMP character. Giving OpenSSL the text whose
// UTF-16 form is those widened bytes makes such a file (its reader tries the same trick).
#include <gtest/gtest.h>

#include <QFileInfo>

#include "TestPki.h"
#include "common/CoreServices.h"
#include "common/ResultCodes.h"
#include "pki/RSAUtility.h"
#include "support/OpensslCli.h"

namespace {
const QString kPassword = "Pässwörd密碼1";

class Pkcs12OlderPassword : public ::testing::Test {
 protected:
  CoreServices services;

  // A file the older way, as older tools wrote them (RC2 certificates, triple-DES key).
  QString exportOlder(const QString &password) {
    const auto &chain = testpki::Chain::get();
    const QString key = writeFile(dir.filePath("leaf.key"), testpki::keyPem(chain.leafKey.get()));
    const QString older = writeFile(dir.filePath("older.pass"),
                                    QString::fromLatin1(password.toUtf8()).toUtf8() + "\n");
    const QString out = dir.filePath("older.pfx");
    const auto made =
        runOpenssl({"pkcs12", "-export", "-legacy", "-in", chain.pemFile(chain.leaf.get()),
                    "-inkey", key, "-out", out, "-passout", "file:" + older});
    EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
    return out;
  }
  QByteArray bytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QTemporaryDir dir;
};

TEST_F(Pkcs12OlderPassword, OpensWithThePasswordAsTypedAndIsNeverRewritten) {
  const QString pfx = exportOlder(kPassword);
  // The standard derivation does not open it: it really is the older kind.
  const QString typed = writeFile(dir.filePath("typed.pass"), kPassword.toUtf8() + "\n");
  EXPECT_NE(runOpenssl({"pkcs12", "-legacy", "-noout", "-nomacver", "-in", pfx, "-passin",
                        "file:" + typed})
                .exitCode,
            0);
  const QByteArray before = bytes(pfx);
  const QDateTime modified = QFileInfo(pfx).lastModified();

  std::optional<CertInfo> info;
  ASSERT_EQ(RSAUtility(services).loadPfx(pfx, kPassword, &info), rc::kOk);
  EXPECT_EQ(info->value("cn"), "AB12345678-00");
  std::optional<QString> b64Cert, b64P12;
  EXPECT_EQ(RSAUtility(services).loadPfx(pfx, kPassword, &b64Cert, &b64P12, &info), rc::kOk);
  EXPECT_TRUE(b64Cert && b64P12);
  EXPECT_EQ(RSAUtility(services).loadPfx(pfx, "Pässwörd密碼2", &info), rc::kPfxWrongPassword);
  EXPECT_EQ(RSAUtility(services).loadPfx(pfx, "Pa\u0308sswo\u0308rd密碼1", &info),
            rc::kPfxWrongPassword);
  EXPECT_EQ(bytes(pfx), before);
  EXPECT_EQ(QFileInfo(pfx).lastModified(), modified);
}

TEST_F(Pkcs12OlderPassword, SignsAndChangesPasswordToTheStandardForm) {
  const QString pfx = exportOlder(kPassword);
  ossl::Pkcs12Ptr p12;
  std::optional<CertInfo> info;
  ASSERT_EQ(RSAUtility(services).loadPfx(pfx, kPassword, &p12, &info), rc::kOk);
  std::optional<QByteArray> sign;
  EXPECT_EQ(RSAUtility(services).signPKCS7(p12.get(), kPassword, "renewal", &sign), rc::kOk);
  EXPECT_TRUE(sign && !sign->isEmpty());

  // A file we write keeps the standard derivation: openssl opens it with the UTF-8 text.
  ASSERT_EQ(RSAUtility(services).changePwd(pfx, kPassword, "Nëw密碼2"), rc::kOk);
  const QString typed = writeFile(dir.filePath("new.pass"), QString("Nëw密碼2").toUtf8() + "\n");
  EXPECT_EQ(
      runOpenssl({"pkcs12", "-legacy", "-noout", "-in", pfx, "-passin", "file:" + typed}).exitCode,
      0);
}
}  // namespace
