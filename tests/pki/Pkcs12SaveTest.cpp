#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "TestPki.h"
#include "common/CoreServices.h"
#include "common/FileStore.h"
#include "common/ResultCodes.h"
#include "pki/CertInfoBuilder.h"
#include "pki/CertificateFileLock.h"
#include "pki/RSAUtility.h"
#include "support/ChildProcess.h"
#include "support/OpensslCli.h"
#include "support/TempHome.h"

using namespace testpki;

namespace {
const QString kPassword = QStringLiteral("Secret-1");

QByteArray fileBytes(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Subjects in the order `openssl pkcs12` lists the certificate bags.
QStringList listedSubjects(const QString &listing) {
  QStringList subjects;
  auto it = QRegularExpression("^subject=(.*)$", QRegularExpression::MultilineOption)
                .globalMatch(listing);
  while (it.hasNext()) subjects << it.next().captured(1);
  return subjects;
}

// The bag attributes printed before the first certificate or key, sorted.
QStringList bagAttributes(const QString &listing) {
  const QString block =
      listing.section("Bag Attributes\n", 1).section(QRegularExpression("\n[^ ]"), 0, 0);
  QStringList lines;
  for (const QString &line : block.split('\n')) lines << line.trimmed();
  lines.sort();
  return lines;
}

QString subjectOf(const X509 *cert) {
  const auto out = runOpenssl({"x509", "-noout", "-subject"}, certPem(cert));
  return QString::fromUtf8(out.out).trimmed().mid(QStringLiteral("subject=").size());
}

QString localKeyIdOf(const X509 *cert) {
  const QByteArray hex = QCryptographicHash::hash(der(cert), QCryptographicHash::Sha1).toHex(' ');
  return QString::fromLatin1(hex.toUpper());
}

class Pkcs12Save : public ::testing::Test {
 protected:
  const Chain &pki = Chain::get();
  TempHome home;
  CoreServices services;
  RSAUtility rsa{services};
  QString pfx = home.file("cert.pfx");

  void addKeyFile(const QString &name, const QByteArray &content) {
    FileStore::makeDir(FileStore::privateKeyFolder());
    writeFile(FileStore::privateKeyFolder() + "/" + name, content);
  }
};

// The parameters are checked on what `openssl pkcs12 -info` reports, since OpenSSL 3's own
// defaults (AES, SHA-256 MAC, 2048-round MAC) would pass a round trip through our reader.
TEST_F(Pkcs12Save, FileParametersAsOpensslReadsThem) {
  ASSERT_EQ(rsa.savePfxFile(b64(der(pki.leaf.get())), keyPem(pki.leafKey.get()), pfx, kPassword),
            rc::kOk);
  const auto info = runOpenssl({"pkcs12", "-info", "-legacy", "-noout", "-in", pfx, "-passin",
                                "file:" + passwordFile(kPassword)});
  ASSERT_TRUE(info.ok()) << info.err.constData();
  const QString text = QString::fromLatin1(info.err);
  EXPECT_TRUE(text.contains("MAC: sha1, Iteration 1\n"));
  EXPECT_TRUE(text.contains("MAC length: 20, salt length: 8"));
  EXPECT_TRUE(text.contains("PKCS7 Encrypted data: pbeWithSHA1And40BitRC2-CBC, Iteration 2048"));
  EXPECT_TRUE(text.contains("Shrouded Keybag: pbeWithSHA1And3-KeyTripleDES-CBC, Iteration 2048"));
  EXPECT_EQ(text.count("Certificate bag"), 1);
  EXPECT_LT(text.indexOf("PKCS7 Encrypted data"), text.indexOf("PKCS7 Data"));

  // Iteration count 1 is the DER default of macData and is left out.
  const auto asn1 = runOpenssl({"asn1parse", "-inform", "DER", "-in", pfx});
  const QStringList lines = QString::fromLatin1(asn1.out).trimmed().split('\n');
  EXPECT_TRUE(lines.last().contains("OCTET STRING")) << lines.last().toStdString();

  // friendlyName and localKeyID (SHA-1 of the certificate) on the end entity's two bags. DER
  // sorts the attribute set, so openssl lists them in their encoded order.
  const QStringList attributes{"friendlyName: AB12345678-00",
                               "localKeyID: " + localKeyIdOf(pki.leaf.get())};
  EXPECT_EQ(bagAttributes(opensslCertListing(pfx, kPassword)), attributes);
  const auto keys = runOpenssl({"pkcs12", "-in", pfx, "-legacy", "-nocerts", "-nodes", "-passin",
                                "file:" + passwordFile(kPassword)});
  EXPECT_EQ(bagAttributes(QString::fromUtf8(keys.out)), attributes);
  EXPECT_EQ(opensslKeyOf(pfx, kPassword), publicPem(pki.leafKey.get()));
  EXPECT_EQ(QFileInfo(pfx).permissions() &
                ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
            QFile::Permissions());
}

// The end entity is the last certificate marked cA false; the others follow in input order.
TEST_F(Pkcs12Save, BundleGivesEndEntityFirstThenChainInInputOrder) {
  const X509 *root = pki.root.get(), *inter = pki.inter.get(), *leaf = pki.leaf.get();
  const QList<QList<const X509 *>> orders = {
      {root, inter, leaf}, {leaf, root, inter}, {inter, leaf, root}};
  for (const auto &order : orders) {
    QStringList expected{subjectOf(leaf)};
    for (const X509 *cert : order) {
      if (cert != leaf) expected << subjectOf(cert);
    }
    ASSERT_EQ(rsa.savePfxFile(pki.bundle(order), keyPem(pki.leafKey.get()), pfx, kPassword),
              rc::kOk);
    const QString listing = opensslCertListing(pfx, kPassword);
    EXPECT_EQ(listedSubjects(listing), expected);
    EXPECT_EQ(bagAttributes(listing),
              QStringList({"friendlyName: AB12345678-00", "localKeyID: " + localKeyIdOf(leaf)}));
    EXPECT_EQ(listing.count("friendlyName"), 1);
    EXPECT_EQ(listing.count("<No Attributes>"), 2);
  }
}

// Without basicConstraints no certificate qualifies: the first is the end entity and stays
// in the chain as well.
TEST_F(Pkcs12Save, BundleWithoutEndEntityMarkUsesFirstCertificateTwice) {
  ASSERT_EQ(
      rsa.savePfxFile(pki.bundle({pki.lone.get()}), keyPem(pki.loneKey.get()), pfx, kPassword),
      rc::kOk);
  const QStringList subjects = listedSubjects(opensslCertListing(pfx, kPassword));
  EXPECT_EQ(subjects, QStringList({subjectOf(pki.lone.get()), subjectOf(pki.lone.get())}));
}

TEST_F(Pkcs12Save, BadInputGivesItsCodeAndLeavesOldFileAlone) {
  const QString cert = b64(der(pki.leaf.get()));
  const QByteArray key = keyPem(pki.leafKey.get());
  const QByteArray certDer = der(pki.leaf.get());
  const QString emptyBundle = b64(runOpenssl({"crl2pkcs7", "-nocrl", "-outform", "DER"}).out);
  struct Case {
    const char *what;
    QString cert;
    QString key;
    int32_t code;
  } cases[] = {
      {"empty certificate", "", key, rc::kNoAnswer},
      {"empty key", cert, "", rc::kNoAnswer},
      {"garbage certificate", "bm90IGEgY2VydGlmaWNhdGU=", key, rc::kPfxCertUnreadable},
      {"not base64", "%%%%", key, rc::kPfxCertUnreadable},
      {"truncated certificate", b64(certDer.left(certDer.size() / 2)), key, rc::kPfxCertUnreadable},
      {"PKCS#7 without certificates", emptyBundle, key, rc::kPfxCertUnreadable},
      {"key of another certificate", cert, keyPem(pki.otherKey.get()), rc::kPfxKeyMismatch},
      {"no private key in the text", cert,
       "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n", rc::kPfxKeyMismatch},
  };
  writeFile(pfx, "old file");
  for (const Case &c : cases) {
    EXPECT_EQ(rsa.savePfxFile(c.cert, c.key, pfx, kPassword), c.code) << c.what;
    EXPECT_EQ(fileBytes(pfx), QByteArray("old file")) << c.what;
  }
  EXPECT_EQ(rsa.savePfxFile(cert, key, "", kPassword), rc::kNoAnswer);
  EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{"cert.pfx"});
}

TEST_F(Pkcs12Save, FolderWhereTheFileShouldBeIsLeftIntact) {
  QDir().mkpath(pfx);
  writeFile(pfx + "/inside", "kept");
  EXPECT_EQ(rsa.savePfxFile(b64(der(pki.leaf.get())), keyPem(pki.leafKey.get()), pfx, kPassword),
            rc::kNoAnswer);
  EXPECT_TRUE(QFileInfo(pfx).isDir());
  EXPECT_EQ(fileBytes(pfx + "/inside"), QByteArray("kept"));
}

// Which key file the search picks, or why it finds none.
TEST_F(Pkcs12Save, KeySearchAmongKeyFiles) {
  const QByteArray mine = keyPem(pki.leafKey.get());
  const QByteArray other = keyPem(pki.otherKey.get());
  const QByteArray another = keyPem(pki.loneKey.get());
  struct Case {
    const char *what;
    QList<QPair<QString, QByteArray>> files;
    int32_t code;
  } cases[] = {
      {"no folder", {}, rc::kNoAnswer},
      {"second of three",
       {{"20240101000000001.p8", other},
        {"20240101000000002.p8", mine},
        {"20240101000000003.p8", another}},
       rc::kOk},
      {"only other keys",
       {{"20240101000000001.p8", other}, {"20240101000000002.p8", another}},
       rc::kPfxKeyMismatch},
      {"names that are not key files",
       {{"2024010100000001.p8", mine},
        {"202401010000000001.p8", mine},
        {"20240101000000001.pem", mine},
        {"20240101000000001.p8.bak", mine}},
       rc::kNoAnswer},
      {"empty and unreadable files only",
       {{"20240101000000001.p8", ""}, {"20240101000000002.p8", "\xff\xfe not UTF-8"}},
       rc::kNoAnswer},
      {"garbage before the key",
       {{"20240101000000001.p8", "garbage"}, {"20240101000000002.p8", mine}},
       rc::kOk},
      {"key in the traditional form",
       {{"20240101000000001.p8", other},
        {"20240101000000002.p8", traditionalKeyPem(pki.leafKey.get())}},
       rc::kOk},
      {"garbage only", {{"20240101000000001.p8", "garbage"}}, rc::kPfxKeyMismatch},
  };
  for (const Case &c : cases) {
    TempHome caseHome;
    for (const auto &file : c.files) addKeyFile(file.first, file.second);
    const QString path = caseHome.file("found.pfx");
    EXPECT_EQ(rsa.savePfxFile(b64(der(pki.leaf.get())), path, kPassword), c.code) << c.what;
    if (c.code == rc::kOk) {
      EXPECT_EQ(opensslKeyOf(path, kPassword), publicPem(pki.leafKey.get())) << c.what;
    } else {
      EXPECT_FALSE(QFileInfo::exists(path)) << c.what;
    }
  }
}

TEST_F(Pkcs12Save, KeySearchWithBadCertificateOrPath) {
  addKeyFile("20240101000000001.p8", keyPem(pki.leafKey.get()));
  EXPECT_EQ(rsa.savePfxFile(QString("bm9wZQ=="), pfx, kPassword), rc::kPfxCertUnreadable);
  EXPECT_EQ(rsa.savePfxFile(QString(""), pfx, kPassword), rc::kNoAnswer);
  EXPECT_EQ(rsa.savePfxFile(b64(der(pki.leaf.get())), QString(""), kPassword), rc::kNoAnswer);
  EXPECT_FALSE(QFileInfo::exists(pfx));
}

// A full disk once the right key is found: reported as the write failure (1), not as a
// mismatch of the keys tried after it, and the old file stays.
TEST_F(Pkcs12Save, FullDiskDuringKeySearchKeepsOldFile) {
  addKeyFile("20240101000000001.p8", keyPem(pki.leafKey.get()));
  addKeyFile("20240101000000002.p8", keyPem(pki.otherKey.get()));
  writeFile(pfx, "old");
  const int code = ChildProcess::run([&] {
    ChildProcess::limitFileSize(512);
    return rsa.savePfxFile(b64(der(pki.leaf.get())), pfx, kPassword) == rc::kWriteFileSizeLimit;
  });
  EXPECT_EQ(code, 1);  // the limit is named, and the other key is not tried
  EXPECT_EQ(fileBytes(pfx), QByteArray("old"));
}

TEST_F(Pkcs12Save, Export) {
  const QString cert = b64(der(pki.leaf.get()));
  std::optional<QString> errMsg;
  EXPECT_EQ(rsa.exportP12ToFile("", std::nullopt, pfx, kPassword, &errMsg), rc::kNoAnswer);
  EXPECT_EQ(
      rsa.exportP12ToFile("bm9wZQ==", QString(keyPem(pki.leafKey.get())), pfx, kPassword, &errMsg),
      rc::kPfxKeyMismatch);
  EXPECT_EQ(rsa.exportP12ToFile(cert, QString(keyPem(pki.otherKey.get())), pfx, kPassword, &errMsg),
            rc::kPfxKeyMismatch);
  EXPECT_EQ(rsa.exportP12ToFile(cert, std::nullopt, pfx, kPassword, &errMsg), rc::kNoAnswer);
  addKeyFile("20240101000000001.p8", keyPem(pki.otherKey.get()));
  EXPECT_EQ(rsa.exportP12ToFile(cert, QString(""), pfx, kPassword, &errMsg), rc::kPfxKeyMismatch);
  EXPECT_FALSE(QFileInfo::exists(pfx));

  addKeyFile("20240101000000002.p8", keyPem(pki.leafKey.get()));
  EXPECT_EQ(rsa.exportP12ToFile(cert, std::nullopt, pfx, kPassword, &errMsg), rc::kOk);
  EXPECT_EQ(opensslKeyOf(pfx, kPassword), publicPem(pki.leafKey.get()));
  EXPECT_EQ(rsa.exportP12ToFile(cert, QString(keyPem(pki.leafKey.get())), pfx, "other", &errMsg),
            rc::kOk);
  EXPECT_EQ(opensslKeyOf(pfx, "other"), publicPem(pki.leafKey.get()));
  EXPECT_FALSE(errMsg.has_value());
}
// A save over a file of another certificate keeps that file beside it, once per certificate;
// the same certificate saved again keeps nothing.
TEST_F(Pkcs12Save, ReplacedCertificateKeptOncePerCertificate) {
  const auto serial = [](const X509 *c) {
    return CertInfoBuilder::serialText(X509_get0_serialNumber(c));
  };
  ASSERT_NE(serial(pki.leaf.get()), serial(pki.lone.get()));
  const QString leaf = b64(der(pki.leaf.get())), leafKey = keyPem(pki.leafKey.get());
  const QString lone = b64(der(pki.lone.get())), loneKey = keyPem(pki.loneKey.get());
  const QString keptLeaf = home.file("cert." + serial(pki.leaf.get()) + ".pfx");
  const auto files = [&] { return QDir(home.path()).entryList({"cert*"}, QDir::Files); };

  ASSERT_EQ(rsa.savePfxFile(leaf, leafKey, pfx, kPassword), rc::kOk);
  ASSERT_EQ(rsa.savePfxFile(leaf, leafKey, pfx, kPassword), rc::kOk);
  EXPECT_EQ(files(), QStringList{"cert.pfx"});
  const QByteArray leafFile = fileBytes(pfx);
  ASSERT_EQ(rsa.savePfxFile(lone, loneKey, pfx, kPassword), rc::kOk);
  EXPECT_EQ(fileBytes(keptLeaf), leafFile);
  EXPECT_EQ(QFile::permissions(keptLeaf) & 0x0777, QFileDevice::Permissions(0x0600));
  ASSERT_EQ(rsa.savePfxFile(leaf, leafKey, pfx, kPassword), rc::kOk);  // keeps the lone one
  ASSERT_EQ(rsa.savePfxFile(lone, loneKey, pfx, kPassword), rc::kOk);  // the leaf's copy exists
  EXPECT_EQ(files().size(), 3) << files().join(' ').toStdString();
  EXPECT_EQ(fileBytes(keptLeaf), leafFile);

  // A file that no password at hand opens is kept under its content's hash.
  writeFile(pfx, "not a certificate file");
  ASSERT_EQ(rsa.savePfxFile(leaf, leafKey, pfx, kPassword), rc::kOk);
  const QStringList unread = QDir(home.path()).entryList({"cert.unread-*.pfx"}, QDir::Files);
  ASSERT_EQ(unread.size(), 1);
  EXPECT_EQ(fileBytes(home.file(unread.first())), QByteArray("not a certificate file"));
}

// A file the password at hand does not open is told by its key's localKeyID.
TEST_F(Pkcs12Save, ReplacedFileOfAnotherPasswordToldByItsKeyId) {
  const QString leaf = b64(der(pki.leaf.get())), leafKey = keyPem(pki.leafKey.get());
  ASSERT_EQ(rsa.savePfxFile(leaf, leafKey, pfx, "old password"), rc::kOk);
  ASSERT_EQ(rsa.savePfxFile(leaf, leafKey, pfx, kPassword), rc::kOk);  // the same certificate
  EXPECT_EQ(QDir(home.path()).entryList({"cert*"}, QDir::Files), QStringList{"cert.pfx"});
  const QByteArray leafFile = fileBytes(pfx);
  ASSERT_EQ(rsa.savePfxFile(b64(der(pki.lone.get())), keyPem(pki.loneKey.get()), pfx, "new"),
            rc::kOk);
  const QString fingerprint = CertInfoBuilder::fingerprint(pki.leaf.get());
  EXPECT_EQ(fileBytes(home.file("cert.id-" + fingerprint.left(12) + ".pfx")), leafFile);
}

// Every spelling of a path is one lock; another file is another lock.
TEST_F(Pkcs12Save, OneLockPerFileWhateverItsSpelling) {
  QDir().mkpath(home.file("a/b"));
  QFile::link(home.file("a/b"), home.file("link"));
  const CertificateFileLock held(home.file("a/b/cert.pfx"));
  ASSERT_TRUE(held.locked());
  for (const QString &same : {home.file("a/b/../b/cert.pfx"), home.file("link/cert.pfx")}) {
    EXPECT_FALSE(CertificateFileLock(same, std::chrono::milliseconds(50)).locked())
        << same.toStdString();
  }
  EXPECT_TRUE(CertificateFileLock(home.file("a/b/other.pfx")).locked());
  EXPECT_EQ(
      QFile::permissions(CertificateFileLock::lockFileOf(home.file("link/cert.pfx"))) & 0x0777,
      QFileDevice::Permissions(0x0600));
}
}  // namespace
