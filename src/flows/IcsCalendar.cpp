/*
 * Turns recorded certificates into an iCalendar text with one event each and an alarm per
 * threshold. build() gathers plain lines without endings, and fold() then wraps each one and adds
 * its CRLF. Free text must pass through escapeText first, since a raw line break inside a value
 * would start a new calendar line.
 */
#include "flows/IcsCalendar.h"

#include <QCryptographicHash>

namespace {
QString utcStamp(const QDateTime &time) {
  return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// The path is part of the key, so one certificate kept in two files gives two events.
QString uidOf(const RecordedCertificate &cert) {
  // Stable across exports, so calendars replace the event instead of adding another.
  const QByteArray key = (cert.certHash + u'|' + cert.path).toUtf8();
  return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) +
         QStringLiteral("@varo");
}

QStringList eventLines(const RecordedCertificate &cert, const QList<int> &thresholds,
                       const QDateTime &now) {
  const QString date = cert.notAfter.toLocalTime().toString(QStringLiteral("yyyy/MM/dd"));
  // Start and end are the same instant, so the event marks a moment and takes up no time.
  QStringList lines{
      QStringLiteral("BEGIN:VEVENT"),
      QStringLiteral("UID:") + uidOf(cert),
      QStringLiteral("DTSTAMP:") + utcStamp(now),
      QStringLiteral("DTSTART:") + utcStamp(cert.notAfter),
      QStringLiteral("DTEND:") + utcStamp(cert.notAfter),
      QStringLiteral("SUMMARY:") + IcsCalendar::escapeText(QStringLiteral("憑證到期：") + cert.cn),
      QStringLiteral("DESCRIPTION:") +
          IcsCalendar::escapeText(QStringLiteral("憑證 %1(序號 %2)於 %3 到期。\n憑證檔：%4")
                                      .arg(cert.cn, cert.serial, date, cert.path)),
      QStringLiteral("TRANSP:TRANSPARENT"),
  };
  // The negative trigger counts back from DTSTART: 7 gives -P7D, seven days before expiry.
  for (int days : thresholds) {
    lines << QStringLiteral("BEGIN:VALARM") << QStringLiteral("ACTION:DISPLAY")
          << QStringLiteral("TRIGGER:-P%1D").arg(days)
          << QStringLiteral("DESCRIPTION:") +
                 IcsCalendar::escapeText(
                     QStringLiteral("憑證 %1 將於 %2 天後到期").arg(cert.cn).arg(days))
          << QStringLiteral("END:VALARM");
  }
  lines << QStringLiteral("END:VEVENT");
  return lines;
}
}  // namespace

// Puts a backslash before each backslash, semicolon and comma, and writes a line feed as a
// backslash and n. Carriage returns are dropped, so CRLF yields one break, not two.
QString IcsCalendar::escapeText(const QString &text) {
  QString escaped;
  for (const QChar c : text) {
    if (c == u'\\' || c == u';' || c == u',') {
      escaped += u'\\';
      escaped += c;
    } else if (c == u'\n') {
      escaped += QStringLiteral("\\n");
    } else if (c != u'\r') {
      escaped += c;
    }
  }
  return escaped;
}

// Limits each line to 75 bytes, not counting the CRLF. A line of 80 ASCII bytes becomes 75 bytes,
// then a space and the other 5.
QByteArray IcsCalendar::fold(const QByteArray &line) {
  QByteArray out;
  qsizetype used = 0;
  for (qsizetype i = 0; i < line.size();) {
    qsizetype length = 1;
    while (i + length < line.size() && (uchar(line[i + length]) & 0xC0) == 0x80) ++length;
    // The length covers a whole UTF-8 character, so none is split: with 73 bytes used, a
    // three-byte character moves to the next line.
    if (used + length > 75) {
      out += "\r\n ";
      // The space that opens a continuation line counts towards its 75 bytes.
      used = 1;
    }
    out += line.mid(i, length);
    used += length;
    i += length;
  }
  return out + "\r\n";
}

QByteArray IcsCalendar::build(const QList<RecordedCertificate> &certs, const QList<int> &thresholds,
                              const QDateTime &now) {
  QStringList lines{QStringLiteral("BEGIN:VCALENDAR"), QStringLiteral("VERSION:2.0"),
                    QStringLiteral("PRODID:-//VARO//varo-cli//ZH-TW"),
                    QStringLiteral("CALSCALE:GREGORIAN"), QStringLiteral("METHOD:PUBLISH")};
  for (const RecordedCertificate &cert : certs) lines << eventLines(cert, thresholds, now);
  lines << QStringLiteral("END:VCALENDAR");
  QByteArray out;
  for (const QString &line : lines) out += fold(line.toUtf8());
  return out;
}
