/*
 * Gathers a certificate's details into a map of texts. build() reads the subject and issuer names,
 * derives the user id from the common name, and leaves serial, times and digest to helpers. Its
 * keys are inserted whatever the certificate holds, so an unreadable serial or digest appears as
 * empty text instead of a missing entry.
 */
#include "pki/CertInfoBuilder.h"

#include <openssl/evp.h>

#include "common/Codec.h"
#include "common/RegexText.h"
#include "pki/Asn1TimeText.h"
#include "pki/OpenSslTypes.h"
#include "pki/X509NameText.h"

QMap<QString, QString> CertInfoBuilder::build(const X509 *cert) {
  // Points into the certificate, so it is not freed here.
  const X509_NAME *subject = X509_get_subject_name(cert);
  const QString cn = X509NameText::entry(subject, NID_commonName);
  QMap<QString, QString> info;
  info.insert(QStringLiteral("cn"), cn);
  info.insert(QStringLiteral("certUserId"), certUserIdFromCn(cn));
  info.insert(QStringLiteral("ou"), X509NameText::entry(subject, NID_organizationalUnitName));
  info.insert(QStringLiteral("o"), X509NameText::entry(subject, NID_organizationName));
  info.insert(QStringLiteral("subject"), X509NameText::oneLine(subject));
  info.insert(QStringLiteral("serial"), serialText(X509_get0_serialNumber(cert)));
  // A time that cannot be read is shown as "" rather than dropping the record.
  info.insert(QStringLiteral("notBefore"),
              Asn1TimeText::toLocal(X509_get0_notBefore(cert)).value_or(QString("")));
  info.insert(QStringLiteral("notAfter"),
              Asn1TimeText::toLocal(X509_get0_notAfter(cert)).value_or(QString("")));
  info.insert(QStringLiteral("issuer"), X509NameText::oneLine(X509_get_issuer_name(cert)));
  info.insert(QStringLiteral("certHash"), fingerprint(cert));
  return info;
}

// The second group takes in the rest, so "AB12-34" becomes "AB12".
QString CertInfoBuilder::certUserIdFromCn(const QString &cn) {
  return RegexText::replace(cn, QStringLiteral("^([a-zA-Z0-9]+)([^a-zA-Z0-9].*)?$"),
                            QStringLiteral("$1"));
}

QString CertInfoBuilder::serialText(const ASN1_INTEGER *serial) {
  const ossl::BignumPtr value(serial ? ASN1_INTEGER_to_BN(serial, nullptr) : nullptr);
  if (!value) return QString("");
  const ossl::Chars hex(BN_bn2hex(value.get()));
  if (!hex) return QString("");
  QString text = QString::fromLatin1(hex.get()).toUpper();
  const bool negative = text.startsWith(u'-');
  // BN_bn2hex writes whole bytes, so -2748 arrives as "-0ABC"; the sign has to go first to bring
  // the zero to the front. The loop keeps one digit, so zero stays "0".
  if (negative) text.remove(0, 1);
  while (text.size() > 1 && text.front() == u'0') text.remove(0, 1);
  return negative ? u'-' + text : text;
}

QString CertInfoBuilder::fingerprint(const X509 *cert) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // SHA-1 fills 20 bytes of the larger buffer, and length limits the encoding to those.
  if (!X509_digest(cert, EVP_sha1(), digest, &length)) return QString("");
  return Codec::hexEncode(digest, int32_t(length));
}
