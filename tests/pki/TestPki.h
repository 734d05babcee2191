#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

#include "pki/OpenSslTypes.h"

// Certificates and keys made with the OpenSSL API for the PKI tests; files and bundles are
// written with the openssl command line, the tool our output is checked against.
namespace testpki {

struct NameEntry {
  int nid;
  QByteArray value;
  int type = V_ASN1_UTF8STRING;
};

struct CertPlan {
  QList<NameEntry> subject;
  QByteArray serialHex = "01";  // "-" in front for a negative serial
  std::optional<bool> ca;       // none: no basicConstraints at all
  QByteArray notBefore = "20250101000000Z";
  QByteArray notAfter = "20350101000000Z";
};

ossl::PKeyPtr newKey(int bits = 2048);
// Signed by the issuer's key; self-signed when issuer is null.
ossl::X509Ptr makeCert(const CertPlan &plan, EVP_PKEY *key, const X509 *issuer = nullptr,
                       EVP_PKEY *issuerKey = nullptr);

QByteArray der(const X509 *cert);
QString b64(const QByteArray &bytes);
QByteArray certPem(const X509 *cert);
QByteArray keyPem(EVP_PKEY *key);             // unencrypted PKCS#8
QByteArray traditionalKeyPem(EVP_PKEY *key);  // "RSA PRIVATE KEY"
QByteArray publicPem(EVP_PKEY *key);

// A root CA, an intermediate CA, an end entity (cA false) with the subject
// C=TW, O=Org, OU=Unit, CN=AB12345678-00, and a lone certificate without basicConstraints.
struct Chain {
  ossl::PKeyPtr rootKey, interKey, leafKey, loneKey, otherKey;
  ossl::X509Ptr root, inter, leaf, lone;
  QTemporaryDir dir;

  Chain();
  static const Chain &get();
  QString pemFile(const X509 *cert) const;
  // base64 of a DER PKCS#7 bundle made by `openssl crl2pkcs7` of the certificates, in order.
  QString bundle(const QList<const X509 *> &certs) const;
};

// Subjects of the certificates in a PKCS#12 file, in file order, as `openssl pkcs12` lists
// them, with the bag attributes printed before each.
QString opensslCertListing(const QString &pfx, const QString &password);
// The public key (PEM) of the file's private key, as `openssl pkcs12` + `openssl pkey` read it.
QByteArray opensslKeyOf(const QString &pfx, const QString &password);
// A password file for `-passin file:` (the password stays out of argv and of the output).
QString passwordFile(const QString &password);

}  // namespace testpki
