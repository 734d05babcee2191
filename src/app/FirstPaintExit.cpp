#include "FirstPaintExit.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

void FirstPaintExit::watchIfAsked(QWidget *window) {
  if (qEnvironmentVariableIsEmpty("VARO_FIRST_PAINT_EXIT")) return;
  window->installEventFilter(new FirstPaintExit(window));
}

bool FirstPaintExit::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Paint) {
    watched->removeEventFilter(this);
    // Queued: the paint itself completes first.
    QTimer::singleShot(0, &FirstPaintExit::reportAndExit);
  }
  return false;
}

void FirstPaintExit::reportAndExit() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("first-paint-ns %lld\n",
              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stdout);
  std::_Exit(0);
}
