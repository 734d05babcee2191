/*
 * Keeps a copy of the certificate file at a path before a new certificate takes its place. keep()
 * names the copy after the old certificate: by its serial when one of the passwords opens the
 * file, else by the key's local ID, else by a hash of the bytes. When serial or ID shows that the
 * file already holds the new certificate, no copy is made.
 */
#include "pki/PreviousCertificateFile.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include "common/BoundedFile.h"
#include "common/FileStore.h"
#include "common/SecretBytes.h"
#include "pki/CertInfoBuilder.h"
#include "pki/OpenSslTypes.h"
#include "pki/Pkcs12Reader.h"
namespace {

std::optional<QString> serialOf(const QString &path, const QStringList &passwords) {
  for (const QString &password : passwords) {
    Pkcs12Reader::Contents contents;
    // A result of 0 guarantees a certificate, so its serial can be read without a null check.
    if (Pkcs12Reader::open(path, SecretBytes(password), nullptr, &contents) == 0) {
      return CertInfoBuilder::serialText(X509_get0_serialNumber(contents.cert.get()));
    }
  }
  return std::nullopt;
}

// The key bag's localKeyID, readable without the password: in our files (and most others) the
// SHA-1 fingerprint of the certificate the key belongs to.
std::optional<QString> localKeyIdOf(const QByteArray &der) {
  const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
  const ossl::Pkcs12Ptr p12(d2i_PKCS12(nullptr, &p, der.size()));
  // Bytes that are no PKCS#12 give a null stack, and the function ends with no ID.
  const ossl::Pkcs7StackPtr safes(p12 ? PKCS12_unpack_authsafes(p12.get()) : nullptr);
  for (int i = 0; safes && i < sk_PKCS7_num(safes.get()); ++i) {
    PKCS7 *safe = sk_PKCS7_value(safes.get(), i);
    // Encrypted parts would need the password, so their bags are passed over.
    if (!PKCS7_type_is_data(safe)) continue;
    const ossl::SafeBagStackPtr bags(PKCS12_unpack_p7data(safe));
    for (int j = 0; bags && j < sk_PKCS12_SAFEBAG_num(bags.get()); ++j) {
      const PKCS12_SAFEBAG *bag = sk_PKCS12_SAFEBAG_value(bags.get(), j);
      const ASN1_TYPE *id = PKCS12_SAFEBAG_get0_attr(bag, NID_localKeyID);
      if (!id || id->type != V_ASN1_OCTET_STRING) continue;
      const ASN1_OCTET_STRING *bytes = id->value.octet_string;
      // Uppercase hex, since keep() compares this text directly with the new certificate's
      // fingerprint.
      return QString::fromLatin1(
          QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(bytes)),
                     ASN1_STRING_length(bytes))
              .toHex()
              .toUpper());
    }
  }
  return std::nullopt;
}

QString hashTag(const QByteArray &bytes) {
  // The first 12 hex digits are 48 bits of the hash; the same bytes give the same tag again.
  return QStringLiteral("unread-") +
         QString::fromLatin1(
             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(12));
}
}  // namespace

QString PreviousCertificateFile::keptName(const QString &path, const QString &tag) {
  const QFileInfo info(path);
  const QString name = info.fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  // With tag 1A, "cert.p12" becomes "cert.1A.p12", and "cert" becomes "cert.1A". A leading dot is
  // not taken as the start of an extension: ".p12" becomes ".p12.1A".
  const QString kept = dot > 0 ? name.left(dot) + u'.' + tag + name.mid(dot) : name + u'.' + tag;
  return info.absolutePath() + u'/' + kept;
}

PreviousCertificateFile::Kept PreviousCertificateFile::keep(const SystemLog &log,
                                                            const QString &path,
                                                            const X509 *newCert,
                                                            const QStringList &passwords,
                                                            Failure *why) {
  if (!QFileInfo(path).isFile()) return {};
  const auto bytes = BoundedFile::read(path, BoundedFile::Kind::Document);
  // A file that exists but cannot be read is a failure, unlike a missing or empty one, where there
  // is nothing to keep.
  if (!bytes) return {false, std::nullopt, false};
  if (bytes->isEmpty()) return {};
  QString tag;
  if (const auto serial = serialOf(path, passwords)) {
    if (*serial == CertInfoBuilder::serialText(X509_get0_serialNumber(newCert))) return {};
    tag = *serial;
  } else if (const auto id = localKeyIdOf(*bytes)) {
    if (*id == CertInfoBuilder::fingerprint(newCert)) return {};
    // The full ID was compared above; shortening it to 12 characters affects just the file name.
    tag = QStringLiteral("id-") + id->left(12);
  } else {
    tag = hashTag(*bytes);
  }
  const QString kept = keptName(path, tag);
  // A copy under this name is left as it is and reported as kept; the last field is true only when
  // this call wrote the copy.
  if (QFileInfo::exists(kept)) return {true, kept, false};
  // Saves the bytes read at the start, so the copy does not depend on the path being read again.
  if (!FileStore::save(log, kept, std::optional<QByteArray>(*bytes), FileStore::Access::OwnerOnly,
                       why)) {
    return {false, std::nullopt, false};
  }
  return {true, kept, true};
}
