/*
 * Creates the gateway's keys and certificates, and issues user certificates from certificate
 * requests. createMissing fills the folder with three sets: the message key pair, the TLS CA with
 * its server certificate, and the root with its issuing CA. It has to succeed before load can read
 * the last set back. For a user, parseRequest, checkRequest, issue and replyBytes follow one
 * another. Every certificate, self-signed or not, is made by build from a CertPlan.
 */
#include "CertificateAuthority.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include "CertTexts.h"
#include "common/FileStore.h"

namespace {
constexpr qint64 kDay = 24 * 60 * 60;
constexpr int kMinRequestBits = 2048;
const CertificateAuthority::NameParts kRootName = {
    {"C", "TW"}, {"O", "VARO Development"}, {"CN", "VARO Development Root CA"}};
const CertificateAuthority::NameParts kIssuingName = {{"C", "TW"},
                                                      {"O", "VARO Development"},
                                                      {"OU", "Development Gateway"},
                                                      {"CN", "VARO Development Issuing CA"}};
const CertificateAuthority::NameParts kTlsCaName = {{"O", "VARO Development"},
                                                    {"CN", "VARO Development Gateway TLS CA"}};
const CertificateAuthority::NameParts kTlsServerName = {{"O", "VARO Development"},
                                                        {"CN", "127.0.0.1"}};

struct Extension {
  int nid;
  const char *value;
};

// What build needs for one certificate. The pointers are borrowed, so the keys and the issuer must
// outlive the call. A self-signed plan leaves issuer null but still sets issuerKey, to the same
// key as subjectKey.
struct CertPlan {
  CertificateAuthority::NameParts subject;
  EVP_PKEY *subjectKey = nullptr;
  X509 *issuer = nullptr;  // none: self-signed
  EVP_PKEY *issuerKey = nullptr;
  qint64 notBefore = 0;
  qint64 notAfter = 0;
  std::vector<Extension> extensions;
};

using X509NamePtr = std::unique_ptr<X509_NAME, ossl::Deleter<X509_NAME_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, ossl::Deleter<X509_EXTENSION_free>>;
using BigNumPtr = std::unique_ptr<BIGNUM, ossl::Deleter<BN_free>>;

// Appends the parts in the order given, each as an element of its own, so the order of the lists
// above is the order in the certificate. Gives null as soon as OpenSSL rejects a part, such as a
// country code that is not two letters.
X509NamePtr makeName(const CertificateAuthority::NameParts &parts) {
  X509NamePtr name(X509_NAME_new());
  for (const auto &[label, value] : parts) {
    const QByteArray utf8 = value.toUtf8();
    if (!X509_NAME_add_entry_by_txt(name.get(), label.toLatin1().constData(), MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char *>(utf8.constData()),
                                    int(utf8.size()), -1, 0)) {
      return nullptr;
    }
  }
  return name;
}

// A positive serial that fits in 63 bits, so every reader's 64-bit view of it agrees.
bool setRandomSerial(X509 *cert) {
  unsigned char raw[8];
  if (RAND_bytes(raw, sizeof raw) != 1) return false;
  // Clearing the top bit keeps the number positive, and setting 0x10 keeps the first byte from
  // being zero: 0xFF becomes 0x7F and 0x00 becomes 0x10. Every serial therefore has exactly 16
  // hexadecimal digits.
  raw[0] = (raw[0] & 0x7F) | 0x10;
  BigNumPtr bn(BN_bin2bn(raw, sizeof raw, nullptr));
  return bn && BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert)) != nullptr;
}

// The context lets OpenSSL work out values such as "hash" and "keyid:always" from the certificates
// themselves. A self-signed certificate acts as its own issuer here, so its subject key identifier
// must be added before the authority key identifier that copies it.
bool addExtension(X509 *cert, X509 *issuer, const Extension &ext) {
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
  ExtensionPtr made(X509V3_EXT_conf_nid(nullptr, &ctx, ext.nid, ext.value));
  return made && X509_add_ext(cert, made.get(), -1) == 1;
}

ossl::X509Ptr build(const CertPlan &plan) {
  ossl::X509Ptr cert(X509_new());
  X509NamePtr subject = makeName(plan.subject);
  // Version numbers count from zero, so 2 means X.509 v3, the version that allows extensions.
  if (!cert || !subject || X509_set_version(cert.get(), 2) != 1 || !setRandomSerial(cert.get()) ||
      X509_set_subject_name(cert.get(), subject.get()) != 1 ||
      X509_set_issuer_name(cert.get(),
                           plan.issuer ? X509_get_subject_name(plan.issuer) : subject.get()) != 1 ||
      !ASN1_TIME_set(X509_getm_notBefore(cert.get()), time_t(plan.notBefore)) ||
      !ASN1_TIME_set(X509_getm_notAfter(cert.get()), time_t(plan.notAfter)) ||
      X509_set_pubkey(cert.get(), plan.subjectKey) != 1) {
    return nullptr;
  }
  // Comes after the public key is set, because the "hash" identifier is computed from that key.
  for (const Extension &ext : plan.extensions) {
    if (!addExtension(cert.get(), plan.issuer, ext)) return nullptr;
  }
  // Signing is last because the signature covers all the fields set above; a later change would
  // invalidate it. X509_sign returns the signature's size, so zero or less means failure.
  if (X509_sign(cert.get(), plan.issuerKey, EVP_sha256()) <= 0) return nullptr;
  return cert;
}

// Copies the bytes out, since the pointer obtained from the BIO belongs to it and ends with it.
QByteArray bioBytes(BIO *bio) {
  char *data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  return QByteArray(data, qsizetype(size));
}

// Neither a cipher nor a pass phrase is given, so the PEM holds the key unencrypted and the file's
// protection rests on OwnerOnly.
bool writePrivateKey(const SystemLog &log, const QString &path, EVP_PKEY *key) {
  ossl::Bio bio(BIO_new(BIO_s_mem()));
  if (!PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr))
    return false;
  return FileStore::save(log, path, std::optional<QByteArray>(bioBytes(bio.get())),
                         FileStore::Access::OwnerOnly);
}

bool writePublicKey(const SystemLog &log, const QString &path, EVP_PKEY *key) {
  ossl::Bio bio(BIO_new(BIO_s_mem()));
  if (!PEM_write_bio_PUBKEY(bio.get(), key)) return false;
  return FileStore::save(log, path, std::optional<QByteArray>(bioBytes(bio.get())));
}

bool writeCert(const SystemLog &log, const QString &path, X509 *cert) {
  ossl::Bio bio(BIO_new(BIO_s_mem()));
  if (!PEM_write_bio_X509(bio.get(), cert)) return false;
  return FileStore::save(log, path, std::optional<QByteArray>(bioBytes(bio.get())));
}

// Null both when the file cannot be read and when it holds no private key in PEM form, so callers
// test only one thing.
ossl::PKeyPtr readPrivateKey(const QString &path) {
  const auto pem = FileStore::read(path);
  if (!pem) return nullptr;
  ossl::Bio bio(BIO_new_mem_buf(pem->constData(), int(pem->size())));
  return ossl::PKeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

ossl::PKeyPtr newRsaKey() {
  return ossl::PKeyPtr(EVP_RSA_gen(2048));
}

bool allExist(const QString &folder, std::initializer_list<const char *> names) {
  for (const char *name : names) {
    if (!QFileInfo::exists(folder + u'/' + QLatin1String(name))) return false;
  }
  return true;
}

// A CA and one certificate it signs, written as two key files and two certificates.
bool createPair(const SystemLog &log, const QString &folder, const char *caBase,
                const CertificateAuthority::NameParts &caName, const char *leafBase,
                const CertificateAuthority::NameParts &leafName,
                std::vector<Extension> leafExtensions, qint64 leafDays) {
  // Starts the validity a minute in the past, so that a reader whose clock runs slightly behind
  // does not find the new certificate not yet valid.
  const qint64 now = QDateTime::currentSecsSinceEpoch() - 60;
  ossl::PKeyPtr caKey = newRsaKey();
  ossl::PKeyPtr leafKey = newRsaKey();
  if (!caKey || !leafKey) return false;
  // The CA signs itself: no issuer, and its own key in both places. Its 20 years are counted as
  // 7300 days, without leap days, and have to cover leafDays for the chain to hold to the end.
  CertPlan ca{caName,
              caKey.get(),
              nullptr,
              caKey.get(),
              now,
              now + 20 * 365 * kDay,
              {{NID_basic_constraints, "critical,CA:TRUE"},
               {NID_key_usage, "critical,keyCertSign,cRLSign"},
               {NID_subject_key_identifier, "hash"},
               {NID_authority_key_identifier, "keyid:always"}}};
  ossl::X509Ptr caCert = build(ca);
  if (!caCert) return false;
  CertPlan leaf{leafName,
                leafKey.get(),
                caCert.get(),
                caKey.get(),
                now,
                now + leafDays * kDay,
                std::move(leafExtensions)};
  ossl::X509Ptr leafCert = build(leaf);
  const QString base = folder + u'/';
  // Nothing is written until both certificates exist. A write that fails stops the chain and
  // leaves the earlier files behind; the set is then incomplete, so the next createMissing makes
  // all four again.
  return leafCert && writePrivateKey(log, base + caBase + ".key", caKey.get()) &&
         writeCert(log, base + caBase + ".pem", caCert.get()) &&
         writePrivateKey(log, base + leafBase + ".key", leafKey.get()) &&
         writeCert(log, base + leafBase + ".pem", leafCert.get());
}
}  // namespace

// Each set is kept whole or made anew as a whole, because its keys and certificates only work
// together. If root-ca.key alone is missing, the issuing CA is replaced too, and certificates
// issued before no longer chain to the new one. Complete sets are left as they are, so repeated
// calls are harmless.
bool CertificateAuthority::createMissing(const SystemLog &log, const QString &folder) {
  if (!allExist(folder, {"message.key", "message.pub"})) {
    ossl::PKeyPtr key = newRsaKey();
    if (!key || !writePrivateKey(log, folder + "/message.key", key.get()) ||
        !writePublicKey(log, folder + "/message.pub", key.get())) {
      return false;
    }
  }
  // Clients compare the address they connect to with the subject alternative name, so a gateway
  // reached under another host or address needs an entry there.
  if (!allExist(folder, {"tls-ca.key", "tls-ca.pem", "tls-server.key", "tls-server.pem"}) &&
      !createPair(log, folder, "tls-ca", kTlsCaName, "tls-server", kTlsServerName,
                  {{NID_basic_constraints, "critical,CA:FALSE"},
                   {NID_key_usage, "critical,digitalSignature,keyEncipherment"},
                   {NID_ext_key_usage, "serverAuth"},
                   {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                   {NID_subject_key_identifier, "hash"},
                   {NID_authority_key_identifier, "keyid:always"}},
                  825)) {
    return false;
  }
  // pathlen:0 lets the issuing CA sign user certificates but no further CA below it. Its 3650 days
  // end well within the root's 7300.
  if (!allExist(folder, {"root-ca.key", "root-ca.pem", "issuing-ca.key", "issuing-ca.pem"}) &&
      !createPair(log, folder, "root-ca", kRootName, "issuing-ca", kIssuingName,
                  {{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
                   {NID_key_usage, "critical,keyCertSign,cRLSign"},
                   {NID_subject_key_identifier, "hash"},
                   {NID_authority_key_identifier, "keyid:always"}},
                  10 * 365)) {
    return false;
  }
  return true;
}

// Needs all three files and gives nullopt if one cannot be read. The root's private key is not
// loaded, since issuing uses only the intermediate key; the root certificate is there for the
// PKCS#7 reply.
std::optional<CertificateAuthority> CertificateAuthority::load(const QString &folder) {
  ossl::X509Ptr root = readCert(folder + "/root-ca.pem");
  ossl::X509Ptr issuing = readCert(folder + "/issuing-ca.pem");
  ossl::PKeyPtr key = readPrivateKey(folder + "/issuing-ca.key");
  if (!root || !issuing || !key) return std::nullopt;
  CertificateAuthority ca;
  // Ownership passes from the unique pointers to shared ones, which need the matching free
  // function named. Copies of the object then share the same certificates and key.
  ca.root_.reset(root.release(), X509_free);
  ca.intermediate_.reset(issuing.release(), X509_free);
  ca.intermediateKey_.reset(key.release(), EVP_PKEY_free);
  return ca;
}

// Takes the Base64 body of a request without its BEGIN and END lines and gives null when it is not
// a request. The pattern admits no hyphen, so a text that still has those lines is turned down.
ossl::X509ReqPtr CertificateAuthority::parseRequest(const QString &strippedPem) {
  static const QRegularExpression base64Lines(QStringLiteral("^[A-Za-z0-9+/=\\r\\n]+$"));
  if (!base64Lines.match(strippedPem).hasMatch()) return nullptr;
  QByteArray pem = "-----BEGIN CERTIFICATE REQUEST-----\n" + strippedPem.toLatin1();
  // The END line must start on a line of its own, whether or not the body ended with a line break.
  if (!pem.endsWith('\n')) pem += '\n';
  pem += "-----END CERTIFICATE REQUEST-----\n";
  ossl::Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
  ossl::X509ReqPtr request(PEM_read_bio_X509_REQ(bio.get(), nullptr, nullptr, nullptr));
  // Clears what a failed parse leaves in the thread's error queue, so that a later OpenSSL call is
  // not blamed for it.
  ERR_clear_error();
  return request;
}

// Returns nullopt when the request is acceptable, otherwise the reason to show the user.
std::optional<QString> CertificateAuthority::checkRequest(X509_REQ *request,
                                                          const QString &expectedCn) {
  EVP_PKEY *key = X509_REQ_get0_pubkey(request);
  // The request is signed with the key it carries, so this shows that the sender holds the private
  // half.
  if (!key || X509_REQ_verify(request, key) != 1) {
    ERR_clear_error();
    return QStringLiteral("憑證申請檔簽章錯誤");
  }
  if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA || EVP_PKEY_get_bits(key) < kMinRequestBits) {
    return QStringLiteral("憑證申請檔的金鑰長度不足");
  }
  const X509_NAME *subject = X509_REQ_get_subject_name(request);
  // CN must be the only entry in the subject; a request with CN and O is refused even if its CN
  // matches.
  if (X509_NAME_entry_count(subject) != 1 || CertTexts::commonName(subject) != expectedCn) {
    return QStringLiteral("憑證申請檔的名稱與使用者不符");
  }
  return std::nullopt;
}

// Takes only the CN and the public key from the request; the rest of the subject and the
// extensions are fixed here, and extensions asked for in the request are ignored. It makes no
// checks of its own, so checkRequest has to come first.
ossl::X509Ptr CertificateAuthority::issue(X509_REQ *request, const Validity &validity) const {
  const QString cn = CertTexts::commonName(X509_REQ_get_subject_name(request));
  CertPlan plan{{{"C", "TW"}, {"O", "VARO Development"}, {"OU", "Personal"}, {"CN", cn}},
                X509_REQ_get0_pubkey(request),
                intermediate_.get(),
                intermediateKey_.get(),
                validity.notBefore,
                validity.notAfter,
                {{NID_basic_constraints, "critical,CA:FALSE"},
                 {NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment"},
                 {NID_ext_key_usage, "clientAuth,emailProtection"},
                 {NID_subject_key_identifier, "hash"},
                 {NID_authority_key_identifier, "keyid:always"}}};
  return build(plan);
}

// Der gives the certificate alone. Otherwise the reply is a PKCS#7 structure that carries the
// certificate, the issuing CA and the root, but no signer, so it serves purely as a container for
// the chain. Empty bytes mean failure.
QByteArray CertificateAuthority::replyBytes(X509 *cert, ReplyFormat format) const {
  if (format == ReplyFormat::Der) return der(cert);
  ossl::Pkcs7Ptr p7(PKCS7_new());
  if (!p7 || !PKCS7_set_type(p7.get(), NID_pkcs7_signed) ||
      !PKCS7_content_new(p7.get(), NID_pkcs7_data) || !PKCS7_add_certificate(p7.get(), cert) ||
      !PKCS7_add_certificate(p7.get(), intermediate_.get()) ||
      !PKCS7_add_certificate(p7.get(), root_.get())) {
    return {};
  }
  // The first call with a null target only measures. The second writes and moves its pointer past
  // the end, which is why it gets a separate variable.
  const int size = i2d_PKCS7(p7.get(), nullptr);
  if (size <= 0) return {};
  QByteArray out(size, Qt::Uninitialized);
  auto *at = reinterpret_cast<unsigned char *>(out.data());
  i2d_PKCS7(p7.get(), &at);
  return out;
}

// The issuing CA's subject is the issuer of each certificate that issue makes, so this text
// matches their issuer field in the oneLineName form.
QString CertificateAuthority::issuerText() const {
  return CertTexts::oneLineName(X509_get_subject_name(intermediate_.get()));
}

ossl::X509Ptr CertificateAuthority::readCert(const QString &path) {
  const auto pem = FileStore::read(path);
  if (!pem) return nullptr;
  ossl::Bio bio(BIO_new_mem_buf(pem->constData(), int(pem->size())));
  return ossl::X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

// d2i_X509 advances the pointer it is given, so it works on a local one. Bytes that do not parse
// give null.
ossl::X509Ptr CertificateAuthority::certFromDer(const QByteArray &bytes) {
  const auto *at = reinterpret_cast<const unsigned char *>(bytes.constData());
  return ossl::X509Ptr(d2i_X509(nullptr, &at, long(bytes.size())));
}

QByteArray CertificateAuthority::der(X509 *cert) {
  const int size = i2d_X509(cert, nullptr);
  if (size <= 0) return {};
  QByteArray out(size, Qt::Uninitialized);
  auto *at = reinterpret_cast<unsigned char *>(out.data());
  i2d_X509(cert, &at);
  return out;
}
