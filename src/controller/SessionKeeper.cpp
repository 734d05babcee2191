/*
 * Runs the clocks of a signed-in session and passes their ticks to hooks supplied by the owner,
 * which decides what a tick means. Timers and monitor are made on first use and kept as children,
 * so starting again after a stop reuses them with their connections.
 */
#include "controller/SessionKeeper.h"

#include <QCoreApplication>
#include <QTimer>

#include "controller/ActivityMonitor.h"

namespace {
// A keep-alive held back by a running request tries again this much later.
constexpr int kHeldRetryMilliseconds = 200;
}  // namespace

SessionKeeper::SessionKeeper(Hooks hooks, QObject *parent)
    : QObject(parent), hooks_(std::move(hooks)), terminator_([] { QCoreApplication::exit(0); }) {}

void SessionKeeper::startTimers() {
  if (!keepAliveTimer_) {
    keepAliveTimer_ = new QTimer(this);
    keepAliveTimer_->setInterval(kKeepAliveMilliseconds);
    connect(keepAliveTimer_, &QTimer::timeout, this, [this] { hooks_.keepAlive(); });
  }
  keepAliveTimer_->start();
  registerEventMonitor();
  if (!idleTimer_) {
    idleTimer_ = new QTimer(this);
    idleTimer_->setInterval(kIdleTickMilliseconds);
    connect(idleTimer_, &QTimer::timeout, this, [this] { hooks_.idleTick(); });
  }
  idleTimer_->start();
}

void SessionKeeper::stopTimers() {
  if (keepAliveTimer_) keepAliveTimer_->stop();
  if (idleTimer_) idleTimer_->stop();
}

void SessionKeeper::registerEventMonitor() {
  if (!activityMonitor_) {
    activityMonitor_ = new ActivityMonitor(
        [this] {
          idleClock_.touch();
          hooks_.activity();
        },
        this);
  }
}

bool SessionKeeper::holdKeepAlive(bool busy) {
  if (!busy) return false;
  // Never a request inside another: try again once the running one has ended.
  if (!keepAlivePending_) {
    keepAlivePending_ = true;
    QTimer::singleShot(kHeldRetryMilliseconds, this, [this] {
      // Cleared before the hook runs, because the hook may call holdKeepAlive again: still busy,
      // it can then arm the next retry 200 ms later. Ticks arriving while one is pending add no
      // second retry.
      keepAlivePending_ = false;
      hooks_.keepAlive();
    });
  }
  return true;
}

void SessionKeeper::terminate() {
  // Set first: the default terminator only asks the event loop to leave, so callbacks may still
  // run and check this flag.
  terminating_ = true;
  terminator_();
}
