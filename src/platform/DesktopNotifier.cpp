/*
 * Sends notifications over the session bus and tracks the ids the service returns until it reports
 * them closed. The set of open ids ties the parts together: a successful send adds to it, and both
 * signal handlers use it to pick out this object's notifications. The handlers need a running
 * event loop in this object's thread.
 */
#include "platform/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// A service that does not answer within this time shows nothing useful anyway.
constexpr int kCallTimeoutMs = 5000;
}  // namespace

DesktopNotifier::DesktopNotifier(QObject *parent) : QObject(parent) {}

bool DesktopNotifier::notify(const QString &summary, const QString &body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  // Subscribed once per object and before the first Notify call, so that signals about that
  // notification can already be received.
  if (!listening_) {
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint)));
    listening_ = true;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  // The urgency hint must travel as a D-Bus byte, hence uchar; 1 is normal urgency.
  const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("varo")},
                          {QStringLiteral("urgency"), QVariant::fromValue(uchar(1))}};
  // Order and integer types must match the Notify signature. The uint 0 asks for a new
  // notification instead of replacing one, the actions are key and label pairs, and -1 leaves the
  // display time to the service.
  call << QStringLiteral("VARO") << uint(0) << QStringLiteral("varo") << summary << body
       << QStringList{QStringLiteral("default"), QStringLiteral("開啟 VARO")} << hints << int(-1);
  // Blocks the caller for up to 5 seconds; an error or timeout fails the check below and no id is
  // recorded.
  const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  open_.insert(reply.arguments().constFirst().toUInt());
  return true;
}

void DesktopNotifier::onActionInvoked(uint id, const QString &) {
  // The signals may concern other applications' notifications, so unknown ids are ignored. The id
  // stays in the set until NotificationClosed arrives.
  if (!open_.contains(id)) return;
  emit opened();
}

void DesktopNotifier::onClosed(uint id, uint) {
  if (!open_.remove(id)) return;
  // With ids 7 and 9 open, closing 7 emits nothing and closing 9 emits allClosed.
  if (open_.isEmpty()) emit allClosed();
}
