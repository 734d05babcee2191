/*
 * Asks the desktop's file manager over D-Bus to show a file, and opens the containing folder when
 * the session bus is missing or the call fails.
 */
#include "ui/DesktopReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QUrl>

#include "platform/DesktopServices.h"

namespace {
constexpr int kCallTimeoutMilliseconds = 5000;
}

void DesktopReveal::reveal(const SystemLog &log, const QString &filePath) {
  // The file manager has its own working directory, so a relative path would mean nothing to it.
  const QString absolute = QFileInfo(filePath).absoluteFilePath();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    DesktopServices::openContainingFolder(log, absolute);
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(absolute).toString()} << QString();
  // Asynchronous, so that a slow or absent file manager never blocks the window.
  auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMilliseconds));
  // The path is captured by value because reveal has returned by then. No answer within 5000
  // milliseconds arrives as an error as well.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                   [&log, absolute](QDBusPendingCallWatcher *w) {
                     if (w->isError()) DesktopServices::openContainingFolder(log, absolute);
                     // The watcher has no parent, so it must release itself, and does so later
                     // because its own signal is still running.
                     w->deleteLater();
                   });
}
