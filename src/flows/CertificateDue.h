#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include "flows/CertificateRecord.h"

// Where a recorded certificate stands at a given time.
enum class DueState {
  Valid,       // more than the window before notAfter
  Due,         // within the window, not yet expired
  Expired,     // past notAfter
  Missing,     // the file is gone
  Changed,     // the file now holds other bytes: what it holds is unknown until opened again
  Superseded,  // a later certificate of the same CN is recorded and its file is still there
};

struct DueEntry {
  RecordedCertificate cert;
  DueState state = DueState::Valid;
  int days = 0;  // calendar days from now's date to notAfter's date, in local time
};

class CertificateDue {
 public:
  static QList<DueEntry> evaluate(const QList<RecordedCertificate> &certs, const QDateTime &now,
                                  int withinDays);
  static int daysLeft(const QDateTime &notAfter, const QDateTime &now);
  // valid, due, expired, missing, changed or superseded.
  static QString stateName(DueState state);
  // Due and expired ask for the user's attention.
  static bool needsAttention(DueState state);
};
