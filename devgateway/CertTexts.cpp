/*
 * Turns OpenSSL's certificate fields into the plain texts and numbers that the gateway compares
 * and sends. Names go through namePart, which finds one entry by its NID and converts it to UTF-8;
 * an absent entry becomes an empty string. The functions keep no state and leave the objects
 * passed to them unchanged.
 */
#include "CertTexts.h"

#include <openssl/bn.h>
#include <openssl/objects.h>

#include <QDateTime>
#include <memory>

namespace {
QString namePart(const X509_NAME *name, int nid) {
  // Starting from -1 searches from the first entry, so the first of several entries of one kind
  // wins.
  const int at = X509_NAME_get_index_by_NID(name, nid, -1);
  if (at < 0) return {};
  const ASN1_STRING *data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at));
  unsigned char *utf8 = nullptr;
  const int size = ASN1_STRING_to_UTF8(&utf8, data);
  if (size < 0) return {};
  const QString text = QString::fromUtf8(reinterpret_cast<const char *>(utf8), size);
  OPENSSL_free(utf8);
  return text;
}
}  // namespace

QString CertTexts::commonName(const X509_NAME *name) {
  return namePart(name, NID_commonName);
}

QString CertTexts::oneLineName(const X509_NAME *name) {
  // CN is written even when its value is empty; the parts below are skipped when empty.
  QString out = QStringLiteral("CN=") + namePart(name, NID_commonName);
  const std::pair<const char *, int> parts[] = {{", OU=", NID_organizationalUnitName},
                                                {", O=", NID_organizationName},
                                                {", L=", NID_localityName},
                                                {", S=", NID_stateOrProvinceName},
                                                {", C=", NID_countryName}};
  for (const auto &[label, nid] : parts) {
    const QString value = namePart(name, nid);
    if (!value.isEmpty()) out += QLatin1String(label) + value;
  }
  return out;
}

QString CertTexts::serialHex(const X509 *cert) {
  std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(
      ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr), BN_free);
  if (!bn) return {};
  // BN_bn2hex writes whole bytes, so 0xA1B comes out as "0A1B" and the loop below trims it to
  // "A1B". A lone "0" stays.
  char *hex = BN_bn2hex(bn.get());
  QString text = QString::fromLatin1(hex).toUpper();
  OPENSSL_free(hex);
  while (text.size() > 1 && text.startsWith(u'0')) text.remove(0, 1);
  return text;
}

QString CertTexts::localTime14(qint64 epochSeconds) {
  return QDateTime::fromSecsSinceEpoch(epochSeconds).toString(QStringLiteral("yyyyMMddHHmmss"));
}

qint64 CertTexts::epochOf(const ASN1_TIME *time) {
  struct tm parts {};
  if (ASN1_TIME_to_tm(time, &parts) != 1) return 0;
  // Certificate times are in UTC, which timegm assumes; mktime would shift them by the local zone.
  return qint64(timegm(&parts));
}
