#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

#include "flows/CertificateRecord.h"

// Sends one notification per reminder threshold a certificate has reached. The thresholds sent
// are kept in the record, so a program started again, or twice a day, repeats none of them;
// a certificate that reaches several at once (first seen 5 days before notAfter) gets one.
class ExpiryReminder {
 public:
  // Shows one notification; false when nothing could show it (then it is tried again later).
  using Send = std::function<bool(const QString &summary, const QString &body)>;

  ExpiryReminder(QList<int> thresholds, Send send)
      : thresholds_(std::move(thresholds)), send_(std::move(send)) {}
  // Returns how many notifications were sent; the caller saves the record when any were.
  int remind(CertificateRecord &record, const QDateTime &now) const;
  // "憑證 CN 將於 yyyy/MM/dd 到期(剩 N 天)".
  static QString body(const RecordedCertificate &cert, int days);

 private:
  // The smallest threshold at or above days; 0 when days lies beyond every threshold.
  int reached(int days) const;

  QList<int> thresholds_;
  Send send_;
};
