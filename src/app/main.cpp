#include <QApplication>
#include <QMainWindow>
#include <cstring>

#include "AfterFirstPaint.h"
#include "AppIdentity.h"
#include "ApplicationOptions.h"
#include "FirstPaintExit.h"
#include "client/ClientContext.h"
#include "common/CoreServices.h"
#include "common/ProcessSetup.h"
#include "controller/AppDelegate.h"
#include "controller/QtTranslations.h"
#include "controller/SessionEnding.h"
#include "controller/SingleInstance.h"

namespace {
// Start-up still runs when no paint comes (a start minimised).
constexpr int kStartFallbackMs = 1000;

void bringToFront(QMainWindow *window) {
  window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  window->show();
  window->raise();
  window->activateWindow();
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
  ProcessSetup::atStart();
  if (textOnly(argc, argv)) {
    QCoreApplication app(argc, argv);
    AppIdentity::nameApplication();
    ClientContext context;
    ApplicationOptions::applyOrExit(QCoreApplication::arguments(), context);
    return 0;
  }
  QApplication app(argc, argv);
  AppIdentity::nameApplication();
  AppIdentity::presentApplication();
  ClientContext context;
  ApplicationOptions::applyOrExit(QApplication::arguments(), context);

  SingleInstance instance;
  if (instance.handToRunning()) return 0;
  instance.listen();

  AppDelegate delegate(context);
  QObject::connect(&instance, &SingleInstance::activationRequested, &delegate,
                   [&delegate] { bringToFront(delegate.window()); });
  SessionEnding ending;
  QObject::connect(&ending, &SessionEnding::endRequested, &delegate, &AppDelegate::endSession);
  delegate.window()->show();
  // Start-up (the icon, translations, the version check at the gateway) waits for the window's
  // first paint, inside the event loop so that ending the application ends the loop.
  AfterFirstPaint::run(
      delegate.window(),
      [&app, &delegate, &context] {
        AppIdentity::setWindowIcon();
        QtTranslations::install(context.services().log(), &app);
        delegate.applicationDidFinishLaunching();
      },
      kStartFallbackMs);
  // Watched last, so that its filter sees the paint first and the time taken is the paint's,
  // not the start-up work's queued behind it.
  FirstPaintExit::watchIfAsked(delegate.window());
  const int code = QApplication::exec();
  delegate.applicationWillTerminate();
  return code;
}
