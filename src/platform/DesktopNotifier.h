#pragma once

#include <QObject>
#include <QSet>
#include <QString>

// Desktop notifications through the session bus's org.freedesktop.Notifications, with the
// application's name and icon and one action that opens the application. Without a session
// bus or a notification service, notify() is false and nothing else happens.
class DesktopNotifier : public QObject {
  Q_OBJECT
 public:
  explicit DesktopNotifier(QObject *parent = nullptr);
  bool notify(const QString &summary, const QString &body);
  // Notifications sent by this object that are still shown.
  bool anyOpen() const { return !open_.isEmpty(); }

 signals:
  // The user chose the action (or the notification itself) of one of ours.
  void opened();
  // Each of ours has been acted on or closed.
  void allClosed();

 private slots:
  void onActionInvoked(uint id, const QString &action);
  void onClosed(uint id, uint reason);

 private:
  bool listening_ = false;
  QSet<uint> open_;
};
