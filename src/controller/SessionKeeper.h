#pragma once

#include <QObject>
#include <functional>

#include "controller/IdleClock.h"

class ActivityMonitor;
class QTimer;

// The signed-in session's clocks: the keep-alive timer, the idle timer with its clock, the
// activity monitor, and the application's end.
class SessionKeeper : public QObject {
  Q_OBJECT
 public:
  using Terminator = std::function<void()>;
  struct Hooks {
    std::function<void()> keepAlive;
    std::function<void()> idleTick;
    std::function<void()> activity;
  };
  static constexpr int kKeepAliveMilliseconds = 300 * 1000;
  static constexpr int kIdleTickMilliseconds = 1000;

  explicit SessionKeeper(Hooks hooks, QObject *parent = nullptr);

  // Made once; a sign-in after a lost session starts them again.
  void startTimers();
  void stopTimers();
  void registerEventMonitor();
  // True when a keep-alive must wait: it then comes again once the running request has ended.
  bool holdKeepAlive(bool busy);

  IdleClock &idleClock() { return idleClock_; }
  void setTerminator(Terminator terminator) { terminator_ = std::move(terminator); }
  void terminate();
  bool terminating() const { return terminating_; }

 private:
  Hooks hooks_;
  ActivityMonitor *activityMonitor_ = nullptr;
  QTimer *keepAliveTimer_ = nullptr;
  QTimer *idleTimer_ = nullptr;
  IdleClock idleClock_;
  Terminator terminator_;
  bool terminating_ = false;
  bool keepAlivePending_ = false;
};
