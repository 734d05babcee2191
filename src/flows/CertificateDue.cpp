/*
 * Gives each recorded certificate a state and its days left. The file is judged first, and only an
 * unchanged one is judged by time. A second pass then marks entries replaced by a later
 * certificate of the same CN, which needs the first pass complete because it compares states
 * across the list.
 */
#include "flows/CertificateDue.h"

#include <QFileInfo>

namespace {
DueState fileState(const RecordedCertificate &cert) {
  if (!QFileInfo(cert.path).isFile()) return DueState::Missing;
  return cert.file.matches(cert.path) ? DueState::Valid : DueState::Changed;
}

DueState timeState(const RecordedCertificate &cert, const QDateTime &now, int days,
                   int withinDays) {
  // The exact moment decides expiry, not the day count: a certificate that ended an hour ago has 0
  // days left but is Expired.
  if (now >= cert.notAfter) return DueState::Expired;
  // The limit is inclusive: with withinDays 30, 30 days left is Due and 31 is Valid.
  return days <= withinDays ? DueState::Due : DueState::Valid;
}

bool supersedes(const DueEntry &later, const DueEntry &entry) {
  // Strictly later, so an entry cannot supersede itself and two with equal end times both stay. A
  // later one whose file is gone or altered does not count.
  return later.cert.cn == entry.cert.cn && later.cert.notAfter > entry.cert.notAfter &&
         later.state != DueState::Missing && later.state != DueState::Changed;
}
}  // namespace

QList<DueEntry> CertificateDue::evaluate(const QList<RecordedCertificate> &certs,
                                         const QDateTime &now, int withinDays) {
  QList<DueEntry> entries;
  for (const RecordedCertificate &cert : certs) {
    const int days = daysLeft(cert.notAfter, now);
    DueState state = fileState(cert);
    if (state == DueState::Valid) state = timeState(cert, now, days, withinDays);
    entries.append(DueEntry{cert, state, days});
  }
  for (DueEntry &entry : entries) {
    if (entry.state == DueState::Missing || entry.state == DueState::Changed) continue;
    for (const DueEntry &other : entries) {
      // Changing states during the loop is harmless: a Superseded entry still supersedes older
      // ones, so the list's order does not matter.
      if (supersedes(other, entry)) entry.state = DueState::Superseded;
    }
  }
  return entries;
}

int CertificateDue::daysLeft(const QDateTime &notAfter, const QDateTime &now) {
  // Counts local calendar dates, not 24-hour spans: from 23:00 to 01:00 the next day is 1. Past
  // dates give negative numbers.
  return int(now.toLocalTime().date().daysTo(notAfter.toLocalTime().date()));
}

QString CertificateDue::stateName(DueState state) {
  switch (state) {
    case DueState::Valid:
      return QStringLiteral("valid");
    case DueState::Due:
      return QStringLiteral("due");
    case DueState::Expired:
      return QStringLiteral("expired");
    case DueState::Missing:
      return QStringLiteral("missing");
    case DueState::Changed:
      return QStringLiteral("changed");
    case DueState::Superseded:
      return QStringLiteral("superseded");
  }
  return QString();
}

bool CertificateDue::needsAttention(DueState state) {
  return state == DueState::Due || state == DueState::Expired;
}
