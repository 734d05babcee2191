/*
 * Builds a small certificate hierarchy in memory and converts its parts to the DER, PEM and base64
 * forms the tests feed in. Private keys come from a cache on disk, while the certificates are made
 * anew in each process, on the first call of Chain::get. The functions at the end go the other
 * way: they run openssl on a finished PKCS#12 file and return what it reads, for comparison with
 * the expected certificates and keys.
 */
#include "TestPki.h"

#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include "support/OpensslCli.h"

namespace testpki {
namespace {
// The memory belongs to the BIO, so the bytes are copied before the caller's BIO is freed.
QByteArray bioBytes(BIO *bio) {
  char *data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return QByteArray(data, int(length));
}

// OpenSSL picks the encoding X.509 requires: 20350101000000Z is stored as a UTCTime because its
// year is before 2050.
void setTime(ASN1_TIME *time, const QByteArray &text) {
  ASN1_TIME_set_string_X509(time, text.constData());
}

// X509_add_ext stores a copy, so the extension made here is still ours to free. The position -1
// appends it.
void addBasicConstraints(X509 *cert, bool ca) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints,
                                            ca ? "critical,CA:TRUE" : "CA:FALSE");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Keys are kept in the build folder between runs: every test runs as its own process, and
// making five RSA keys each time would dominate the suite's run time.
ossl::PKeyPtr cachedKey(const QString &name) {
  const QString path = QStringLiteral(VARO_BINARY_DIR "/pki-test-keys/") + name + ".pem";
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray pem = file.readAll();
    ossl::Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (ossl::PKeyPtr key{PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)})
      return key;
  }
  // Reached when the file is missing or holds no readable key. If saving fails, or another process
  // replaces the file, the caller still gets the key made here.
  ossl::PKeyPtr key = newKey();
  QDir().mkpath(QFileInfo(path).path());
  QSaveFile out(path);  // atomic: test processes may race here
  if (out.open(QIODevice::WriteOnly)) {
    out.write(keyPem(key.get()));
    out.commit();
  }
  return key;
}

// Created on first use and removed when the process exits normally, so files in it outlive the
// function that wrote them.
QTemporaryDir &scratch() {
  static QTemporaryDir dir;
  return dir;
}
}  // namespace

ossl::PKeyPtr newKey(int bits) {
  return ossl::PKeyPtr(EVP_RSA_gen(bits));
}

// Pass issuer and issuerKey together: the name comes from one and the signature from the other.
// With neither, the certificate carries its own subject as issuer and is signed by its own key.
ossl::X509Ptr makeCert(const CertPlan &plan, EVP_PKEY *key, const X509 *issuer,
                       EVP_PKEY *issuerKey) {
  ossl::X509Ptr cert(X509_new());
  X509_set_version(cert.get(), X509_VERSION_3);
  BIGNUM *serial = nullptr;
  // Allocates the number, since serial is null, and accepts a leading minus sign. Leading zeros do
  // not matter: "00A1B2" becomes 41394.
  BN_hex2bn(&serial, plan.serialHex.constData());
  BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert.get()));
  BN_free(serial);
  X509_NAME *name = X509_get_subject_name(cert.get());
  for (const NameEntry &entry : plan.subject) {
    // Position -1 with set 0 appends each entry as its own RDN, so the name keeps the order of the
    // plan.
    X509_NAME_add_entry_by_NID(name, entry.nid, entry.type,
                               reinterpret_cast<const unsigned char *>(entry.value.constData()),
                               int(entry.value.size()), -1, 0);
  }
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  setTime(X509_getm_notBefore(cert.get()), plan.notBefore);
  setTime(X509_getm_notAfter(cert.get()), plan.notAfter);
  X509_set_pubkey(cert.get(), key);
  if (plan.ca) addBasicConstraints(cert.get(), *plan.ca);
  // Must stay last, because the signature covers every field set above.
  X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256());
  return cert;
}

QByteArray der(const X509 *cert) {
  // A null pointer makes i2d_X509 allocate the buffer, which must be released with OPENSSL_free
  // after the copy.
  unsigned char *raw = nullptr;
  const int length = i2d_X509(cert, &raw);
  QByteArray out(reinterpret_cast<const char *>(raw), length);
  OPENSSL_free(raw);
  return out;
}

QString b64(const QByteArray &bytes) {
  return QString::fromLatin1(bytes.toBase64());
}

QByteArray certPem(const X509 *cert) {
  ossl::Bio bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(bio.get(), cert);
  return bioBytes(bio.get());
}

QByteArray keyPem(EVP_PKEY *key) {
  ossl::Bio bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PKCS8PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  return bioBytes(bio.get());
}

QByteArray traditionalKeyPem(EVP_PKEY *key) {
  ossl::Bio bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey_traditional(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  return bioBytes(bio.get());
}

QByteArray publicPem(EVP_PKEY *key) {
  ossl::Bio bio(BIO_new(BIO_s_mem()));
  PEM_write_bio_PUBKEY(bio.get(), key);
  return bioBytes(bio.get());
}

// Issuers are made before what they sign: root, then inter, then leaf and lone, both signed by
// inter. No certificate is made for otherKey, so it matches none of the four.
Chain::Chain() {
  rootKey = cachedKey("root");
  interKey = cachedKey("inter");
  leafKey = cachedKey("leaf");
  loneKey = cachedKey("lone");
  otherKey = cachedKey("other");
  root = makeCert({{{NID_commonName, "Test Root CA"}, {NID_countryName, "TW"}}, "10", true},
                  rootKey.get());
  inter = makeCert({{{NID_countryName, "TW"},
                     {NID_organizationName, "Test CA Org"},
                     {NID_commonName, "Test Issuing CA"}},
                    "11",
                    true},
                   interKey.get(), root.get(), rootKey.get());
  leaf = makeCert({{{NID_countryName, "TW"},
                    {NID_organizationName, "Org"},
                    {NID_organizationalUnitName, "Unit"},
                    {NID_commonName, "AB12345678-00"}},
                   "00A1B2",
                   false},
                  leafKey.get(), inter.get(), interKey.get());
  lone = makeCert({{{NID_commonName, "Lone"}}, "0100", std::nullopt}, loneKey.get(), inter.get(),
                  interKey.get());
}

const Chain &Chain::get() {
  // One chain serves the whole process; tests share it and must treat it as read-only.
  static const Chain chain;
  return chain;
}

QString Chain::pemFile(const X509 *cert) const {
  // The name is a hash of the certificate's DER, so asking again for the same certificate reuses
  // its file.
  const QString path = dir.filePath(QString::fromLatin1(QByteArray::number(qHash(der(cert)))) +
                                    QStringLiteral(".pem"));
  if (!QFile::exists(path)) writeFile(path, certPem(cert));
  return path;
}

QString Chain::bundle(const QList<const X509 *> &certs) const {
  QStringList args{"crl2pkcs7", "-nocrl", "-outform", "DER"};
  for (const X509 *cert : certs) args << "-certfile" << pemFile(cert);
  return b64(runOpenssl(args).out);
}

QString passwordFile(const QString &password) {
  // A new UUID per call keeps one password file from overwriting another.
  const QString path =
      scratch().filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".pw");
  writeFile(path, password.toUtf8());
  return path;
}

QString opensslCertListing(const QString &pfx, const QString &password) {
  // -legacy loads the provider with old ciphers such as RC2-40, which OpenSSL 3 leaves out by
  // default.
  const auto result = runOpenssl(
      {"pkcs12", "-in", pfx, "-legacy", "-nokeys", "-passin", "file:" + passwordFile(password)});
  return QString::fromUtf8(result.out);
}

QByteArray opensslKeyOf(const QString &pfx, const QString &password) {
  // -nodes prints the private key unencrypted, so the second command can read it as input and
  // reduce it to the public key.
  const auto keys = runOpenssl({"pkcs12", "-in", pfx, "-legacy", "-nocerts", "-nodes", "-passin",
                                "file:" + passwordFile(password)});
  return runOpenssl({"pkey", "-pubout"}, keys.out).out;
}

}  // namespace testpki
