#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "TestPki.h"
#include "common/CoreServices.h"
#include "common/FileStore.h"
#include "common/ResultCodes.h"
#include "pki/RSAUtility.h"
#include "support/ChildProcess.h"
#include "support/OpensslCli.h"
#include "support/TempHome.h"

namespace {
CoreServices services;
const QString kKeyFileFilter = QStringLiteral("[0-9]{17}\\.p8");

QStringList keyFileNames() {
  QStringList names;
  for (const QString &name : QDir(FileStore::privateKeyFolder()).entryList(QDir::Files)) {
    if (QRegularExpression(QRegularExpression::anchoredPattern(kKeyFileFilter))
            .match(name)
            .hasMatch()) {
      names << name;
    }
  }
  return names;
}

TEST(Csr, RefusesBadNamesBeforeMakingAnyKey) {
  TempHome home;
  const QString cases[] = {QString(""), QStringLiteral("Ab\u00e9"), QString(65, u'A')};
  for (const QString &cn : cases) {
    std::optional<QString> csr, key;
    EXPECT_EQ(RSAUtility(services).createCSR(cn, 2048, &csr, &key), rc::kCsrEmptyName) << cn.size();
    EXPECT_FALSE(csr.has_value());
    EXPECT_FALSE(key.has_value());
  }
  EXPECT_FALSE(QFileInfo::exists(FileStore::privateKeyFolder()));
}

TEST(Csr, RefusesKeyLengthsOpenSslCannotUse) {
  TempHome home;
  for (const int32_t bits : {0, -2048, 256, 16385}) {
    std::optional<QString> csr, key;
    EXPECT_EQ(RSAUtility(services).createCSR("AB12345678", bits, &csr, &key), rc::kCsrKeyGeneration)
        << bits;
    EXPECT_FALSE(csr || key);
  }
  EXPECT_TRUE(keyFileNames().isEmpty());
}

// The request and key are read back by the openssl command line, not by our own code.
TEST(Csr, RequestAndKeyFileAsOpensslReadsThem) {
  TempHome home;
  std::optional<QString> csr, key;
  ASSERT_EQ(RSAUtility(services).createCSR("AB12345678", 2048, &csr, &key), rc::kOk);
  ASSERT_TRUE(csr && key);
  EXPECT_TRUE(csr->startsWith("-----BEGIN CERTIFICATE REQUEST-----\n"));
  EXPECT_TRUE(csr->endsWith("-----END CERTIFICATE REQUEST-----\n"));
  EXPECT_TRUE(key->startsWith("-----BEGIN PRIVATE KEY-----\n"));

  const auto text =
      runOpenssl({"req", "-verify", "-noout", "-text", "-nameopt", "RFC2253"}, csr->toLatin1());
  ASSERT_TRUE(text.ok()) << text.err.constData();
  EXPECT_TRUE(text.err.contains("verify OK") || text.out.contains("verify OK"));
  const QString out = QString::fromLatin1(text.out);
  EXPECT_TRUE(out.contains("Version: 1 (0x0)"));
  EXPECT_TRUE(out.contains("Subject: CN=AB12345678\n"));
  EXPECT_TRUE(out.contains("Public-Key: (2048 bit)"));
  EXPECT_TRUE(out.contains("Exponent: 65537 (0x10001)"));
  EXPECT_TRUE(out.contains("Signature Algorithm: sha256WithRSAEncryption"));

  // One RDN, the name as UTF8String, and an empty attribute set ([0] of length 0).
  const auto asn1 = runOpenssl({"asn1parse"}, csr->toLatin1());
  const QString parsed = QString::fromLatin1(asn1.out);
  EXPECT_EQ(parsed.count("prim: OBJECT            :commonName"), 1);
  EXPECT_TRUE(parsed.contains("prim: UTF8STRING        :AB12345678"));
  EXPECT_TRUE(parsed.contains("l=   0 cons: cont [ 0 ]"));

  // An unencrypted PKCS#8 key whose public half is the request's.
  const auto keyPub = runOpenssl({"pkey", "-pubout", "-passin", "pass:"}, key->toLatin1());
  const auto reqPub = runOpenssl({"req", "-pubkey", "-noout"}, csr->toLatin1());
  ASSERT_TRUE(keyPub.ok());
  EXPECT_EQ(keyPub.out, reqPub.out);

  // A copy of the key in a new owner-only key file.
  const QStringList names = keyFileNames();
  ASSERT_EQ(names.size(), 1);
  QFile file(FileStore::privateKeyFolder() + "/" + names.first());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), key->toUtf8());
  EXPECT_EQ(file.permissions() &
                (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
            QFile::Permissions());
  EXPECT_EQ(QFileInfo(FileStore::privateKeyFolder()).permissions() &
                (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup),
            QFile::Permissions());
}

// Key files are named by the millisecond; a name taken already must not be overwritten,
// or the key of a request made a moment earlier would be lost.
TEST(Csr, NeverReplacesAnExistingKeyFile) {
  TempHome home;
  FileStore::makeDir(FileStore::privateKeyFolder());
  const QDateTime now = QDateTime::currentDateTime();
  QMap<QString, QByteArray> taken;
  for (int ms = 0; ms < 150; ++ms) {
    const QString name = now.addMSecs(ms).toString("yyyyMMddHHmmsszzz") + ".p8";
    taken.insert(name, "earlier key " + name.toLatin1());
    writeFile(FileStore::privateKeyFolder() + "/" + name, taken.value(name));
  }
  std::optional<QString> csr, key;
  ASSERT_EQ(RSAUtility(services).createCSR("AB12345678", 512, &csr, &key), rc::kOk);
  const QStringList names = keyFileNames();
  ASSERT_EQ(names.size(), taken.size() + 1);
  for (const QString &name : names) {
    QFile file(FileStore::privateKeyFolder() + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), taken.value(name, key->toUtf8())) << name.toStdString();
  }
}

// A full private folder: no empty key file is left, and no request goes out whose key
// could never be stored.
TEST(Csr, KeyFileThatCannotBeWrittenFailsTheRequest) {
  TempHome home;
  FileStore::makeDir(FileStore::privateKeyFolder());
  const int code = ChildProcess::run([] {
    ChildProcess::limitFileSize(100);
    std::optional<QString> csr, key;
    const int32_t result = RSAUtility(services).createCSR("AB12345678", 1024, &csr, &key);
    return result == rc::kCsrKeyGeneration && !csr ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(QDir(FileStore::privateKeyFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Csr, LongestAcceptedName) {
  TempHome home;
  std::optional<QString> csr, key;
  const QString cn(64, u'Z');
  ASSERT_EQ(RSAUtility(services).createCSR(cn, 1024, &csr, &key), rc::kOk);
  const auto text =
      runOpenssl({"req", "-noout", "-subject", "-nameopt", "RFC2253"}, csr->toLatin1());
  EXPECT_EQ(QString::fromLatin1(text.out).trimmed(), "subject=CN=" + cn);
}
}  // namespace
