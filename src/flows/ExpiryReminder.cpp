/*
 * Compares recorded certificates with the reminder thresholds, sends what is newly reached and
 * marks it in the record, which the caller must then save.
 */
#include "flows/ExpiryReminder.h"

#include "flows/CertificateDue.h"

int ExpiryReminder::reached(int days) const {
  int found = 0;
  for (int threshold : thresholds_) {
    if (days <= threshold && (found == 0 || threshold < found)) found = threshold;
  }
  return found;
}

QString ExpiryReminder::body(const RecordedCertificate &cert, int days) {
  const QString date = cert.notAfter.toLocalTime().toString(QStringLiteral("yyyy/MM/dd"));
  return QStringLiteral("憑證 %1 將於 %2 到期(剩 %3 天)，請開啟 VARO 辦理展期。")
      .arg(cert.cn, date)
      .arg(days);
}

int ExpiryReminder::remind(CertificateRecord &record, const QDateTime &now) const {
  // The first threshold serves as the window, so the list needs its largest value first.
  const QList<DueEntry> evaluated =
      CertificateDue::evaluate(record.entries(), now, thresholds_.value(0, 0));
  int sent = 0;
  for (qsizetype i = 0; i < evaluated.size(); ++i) {
    const DueEntry &entry = evaluated[i];
    if (entry.state != DueState::Due) continue;
    const int threshold = reached(entry.days);
    // Relies on evaluate() keeping the order and number of the entries.
    RecordedCertificate &cert = record.entries()[i];
    if (threshold == 0 || cert.reminded.contains(threshold)) continue;
    // A failed send marks nothing, so the next run tries again.
    if (!send_(QStringLiteral("憑證即將到期"), body(cert, entry.days))) continue;
    ++sent;
    // The larger thresholds passed unannounced are spent too.
    for (int larger : thresholds_) {
      // With 30, 14 and 7 at 5 days left, 7 is announced and all three are marked.
      if (larger >= threshold && !cert.reminded.contains(larger)) cert.reminded.append(larger);
    }
  }
  return sent;
}
