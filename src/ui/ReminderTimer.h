#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>

class DesktopNotifier;
class SystemLog;

// The desktop client's expiry reminders: at start and every hour while it runs, one
// notification for each threshold a recorded certificate reaches (each only once, shared with
// the daily varo-cli timer through the record).
class ReminderTimer : public QObject {
  Q_OBJECT
 public:
  using Clock = std::function<QDateTime()>;
  explicit ReminderTimer(const SystemLog &log, QObject *parent = nullptr);
  void setClock(Clock clock) { clock_ = std::move(clock); }
  void start();
  // Sends what is due now; the number of notifications sent.
  int check();

 signals:
  // A notification's action was chosen: the window should come to the front.
  void openRequested();

 private:
  const SystemLog &log_;
  Clock clock_;
  QTimer timer_;
  DesktopNotifier *notifier_;
};
