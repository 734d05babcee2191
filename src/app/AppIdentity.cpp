#include "AppIdentity.h"

#include <QApplication>
#include <QIcon>

#include "gateway/VAROLib.h"

void AppIdentity::nameApplication() {
  // The application name is also the window's WM_CLASS, which the desktop entry's
  // StartupWMClass must match.
  QCoreApplication::setApplicationName(QStringLiteral("varo"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(VAROLib::kClientVersion));
}

void AppIdentity::presentApplication() {
  QGuiApplication::setDesktopFileName(QStringLiteral("varo"));
}

void AppIdentity::setWindowIcon() {
  QIcon icon;
  for (const int size : {48, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/varo-%1.png").arg(size), QSize(size, size));
  }
  QApplication::setWindowIcon(icon);
}
