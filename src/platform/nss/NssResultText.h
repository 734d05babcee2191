#pragma once

#include <QString>
#include <QStringList>

#include "platform/nss/NssDatabase.h"

// The outcomes of the browser databases in words: for the user (Traditional Chinese) and as
// the command line's "nss=<path> status=<status>" lines.
class NssResultText {
 public:
  // One line per entry, each beginning "\n・".
  static QString bulleted(const QStringList &lines);
  static QString statusName(NssStatus status);
  static QString cliLine(const NssOutcome &outcome);
  // "<browser>: why, and what to do"; "" when nothing went wrong.
  static QString problem(const NssOutcome &outcome);
  // Which browsers have the certificate now and which do not, and why; "" for no database.
  static QString installSummary(const NssReport &report);
  // After a renewal: which browsers hold the new certificate in place of the old one, and
  // which still hold the old one, and why; "" when no browser held an earlier one.
  static QString renewalSummary(const NssReport &report);

 private:
  static bool succeeded(const NssOutcome &outcome);
};
