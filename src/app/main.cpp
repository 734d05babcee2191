#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstring>

#include "ApplicationOptions.h"
#include "client/ClientContext.h"
#include "controller/AppDelegate.h"

namespace {
void nameApplication() {
  QCoreApplication::setApplicationName(QStringLiteral("varo"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(VAROLib::kClientVersion));
}

// --help and --version answer on a terminal without a display.
bool textOnly(int argc, char *argv[]) {
  for (int i = 1; i < argc; ++i) {
    for (const char *option : {"-h", "--help", "--help-all", "-v", "--version"}) {
      if (std::strcmp(argv[i], option) == 0) return true;
    }
  }
  return false;
}
}  // namespace

int main(int argc, char *argv[]) {
  if (textOnly(argc, argv)) {
    QCoreApplication app(argc, argv);
    nameApplication();
    ClientContext context;
    ApplicationOptions::applyOrExit(QCoreApplication::arguments(), context);
    return 0;
  }
  QApplication app(argc, argv);
  nameApplication();
  ClientContext context;
  ApplicationOptions::applyOrExit(QApplication::arguments(), context);

  AppDelegate delegate(context);
  delegate.window()->show();
  // Start-up runs inside the event loop so that ending the application ends the loop.
  QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
  const int code = QApplication::exec();
  delegate.applicationWillTerminate();
  return code;
}
