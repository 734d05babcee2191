#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "flows/CertificateRecord.h"

// An iCalendar (RFC 5545) calendar of certificate expiries: one event at each notAfter with a
// display alarm at each reminder threshold. Lines end in CRLF and fold at 75 octets.
class IcsCalendar {
 public:
  static QByteArray build(const QList<RecordedCertificate> &certs, const QList<int> &thresholds,
                          const QDateTime &now);
  // Content lines longer than 75 octets split before a UTF-8 sequence, continued after a space.
  static QByteArray fold(const QByteArray &line);
  // Backslash, semicolon, comma and newline escaped as TEXT values want.
  static QString escapeText(const QString &text);
};
