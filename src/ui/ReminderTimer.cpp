#include "ui/ReminderTimer.h"

#include "flows/CertificateRecord.h"
#include "flows/ExpiryReminder.h"
#include "flows/ReminderSettings.h"
#include "platform/DesktopNotifier.h"

namespace {
// Hourly rather than daily: a computer woken from sleep catches up within the hour, and a
// threshold already sent is never sent again.
constexpr int kIntervalMs = 60 * 60 * 1000;
}  // namespace

ReminderTimer::ReminderTimer(const SystemLog &log, QObject *parent)
    : QObject(parent),
      log_(log),
      clock_([] { return QDateTime::currentDateTimeUtc(); }),
      notifier_(new DesktopNotifier(this)) {
  timer_.setInterval(kIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &ReminderTimer::check);
  connect(notifier_, &DesktopNotifier::opened, this, &ReminderTimer::openRequested);
}

void ReminderTimer::start() {
  check();
  timer_.start();
}

int ReminderTimer::check() {
  const ExpiryReminder reminder(ReminderSettings::thresholds(),
                                [this](const QString &summary, const QString &body) {
                                  return notifier_->notify(summary, body);
                                });
  int sent = 0;
  CertificateRecord(log_).update([&](CertificateRecord &record) {
    sent = reminder.remind(record, clock_());
    return sent > 0;
  });
  return sent;
}
