#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstring>

#include "AppIdentity.h"
#include "ApplicationOptions.h"
#include "controller/AppDelegate.h"

namespace {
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
    AppIdentity::nameApplication();
    ApplicationOptions::applyOrExit(QCoreApplication::arguments());
    return 0;
  }
  QApplication app(argc, argv);
  AppIdentity::nameApplication();
  AppIdentity::presentApplication();
  ApplicationOptions::applyOrExit(QApplication::arguments());

  AppDelegate delegate;
  delegate.window()->show();
  // Start-up runs inside the event loop so that ending the application ends the loop.
  QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
  const int code = QApplication::exec();
  delegate.applicationWillTerminate();
  return code;
}
