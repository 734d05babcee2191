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
  QIcon icon;
  for (const char *size : {"48", "128", "256"}) {
    icon.addFile(QStringLiteral(":/icons/varo-%1.png").arg(QLatin1String(size)));
  }
  QApplication::setWindowIcon(icon);
}
