/*
 * Turns an ASN.1 validity time into local-time digits. The string's type picks the pattern, the
 * captured fields must form a real date and clock time, and only then are they read as UTC and
 * converted; a failed step gives no value.
 */
#include "pki/Asn1TimeText.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace {
const QRegularExpression kGeneralized(
    QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(\\d{2})(\\d{2})(\\d{2}).*$"),
    QRegularExpression::DotMatchesEverythingOption);
// Seconds are required, so "4912312359Z" does not match and gives no value.
const QRegularExpression kUtc(
    QStringLiteral("^(\\d{2})(\\d{2})(\\d{2})(\\d{2})(\\d{2})(\\d{2}).*$"),
    QRegularExpression::DotMatchesEverythingOption);

// RFC 5280: two-digit years 00-49 are 20YY, 50-99 are 19YY.
int fullYear(int digits, bool twoDigits) {
  if (!twoDigits) return digits;
  return digits < 50 ? 2000 + digits : 1900 + digits;
}
}  // namespace

std::optional<QString> Asn1TimeText::toLocal(const ASN1_TIME *time) {
  if (!time) return std::nullopt;
  const int type = ASN1_STRING_type(time);
  if (type != V_ASN1_GENERALIZEDTIME && type != V_ASN1_UTCTIME) return std::nullopt;
  const QString text = QString::fromLatin1(
      reinterpret_cast<const char *>(ASN1_STRING_get0_data(time)), ASN1_STRING_length(time));
  const bool twoDigits = type == V_ASN1_UTCTIME;
  const QRegularExpressionMatch m = (twoDigits ? kUtc : kGeneralized).match(text);
  if (!m.hasMatch()) return std::nullopt;

  const int year = fullYear(m.captured(1).toInt(), twoDigits);
  // Only a four-digit year can fail here, since two-digit ones land in 1950 to 2049.
  if (year <= 1900) return std::nullopt;
  const QDate date(year, m.captured(2).toInt(), m.captured(3).toInt());
  const QTime clock(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
  if (!date.isValid() || !clock.isValid()) return std::nullopt;
  const QDateTime utc(date, clock, QTimeZone::utc());
  // At UTC+8, "491231235959Z" becomes "20500101075959".
  return utc.toLocalTime().toString(QStringLiteral("yyyyMMddHHmmss"));
}
