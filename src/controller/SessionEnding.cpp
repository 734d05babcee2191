/*
 * Turns termination signals, the desktop's end-of-session request and the application's own
 * quitting into one Qt signal, endRequested. The signal handler only writes a byte to a socket
 * pair; the event loop then calls readSignal, where Qt code may run. One ending can emit
 * endRequested more than once, so receivers must bear repeats.
 */
#include "controller/SessionEnding.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <csignal>

namespace {
// Global because a signal handler gets no object, so only one SessionEnding can live at a time.
int signalPipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int) {
  const char byte = 1;
  // Nothing else is safe in a signal handler; a full pipe already holds a request.
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}
}  // namespace

SessionEnding::SessionEnding(QObject *parent) : QObject(parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
    notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionEnding::readSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals) sigaction(number, &action, nullptr);
  }
  if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
    connect(gui, &QGuiApplication::commitDataRequest, this, &SessionEnding::endRequested);
  }
  // Whatever else ends the event loop still signs out first.
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
          &SessionEnding::endRequested);
}

SessionEnding::~SessionEnding() {
  // Default handling comes back before the descriptors close, so that no late signal writes to a
  // closed one.
  for (int number : kSignals) std::signal(number, SIG_DFL);
  delete notifier_;
  for (int &fd : signalPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void SessionEnding::readSignal() {
  char byte = 0;
  if (::read(signalPipe[1], &byte, 1) > 0) emit endRequested();
}
