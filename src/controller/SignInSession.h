#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "controller/IdleClock.h"

class AlertPresenter;
class CommandButtons;
class CurrentPfxFile;
class MainWindow;
class OffThreadRunner;
class SessionKeeper;
class VAROLib;
class X11ActivityFilter;

// The signed-in session: signing in and out, the keep-alive, the idle sign-out, a session the
// gateway has lost, and the application's end (closing the window, a signal, the desktop).
class SignInSession : public QObject {
 public:
  struct Parts {
    VAROLib &lib;
    MainWindow &window;
    AlertPresenter &alerts;
    OffThreadRunner &runner;
    CurrentPfxFile &current;
    CommandButtons &commands;
    // Drops what the window and its parts keep of the user whose session ended.
    std::function<void()> forgetUser;
  };
  explicit SignInSession(Parts parts, QObject *parent = nullptr);
  ~SignInSession() override;

  // The sign-in button: signs in, or asks, signs out and ends the application.
  void signInOrOut();
  int32_t doLogin();
  int32_t doLogout();
  bool isUserLogin() const { return userLogin_; }

  void doIAmAlive();
  void checkIdle();
  void registerEventMonitor();
  // Ended from outside: signs out at the gateway, no question asked.
  void endSession();
  void terminateApplication();
  // The identity number and certificate file of the last run.
  void restoreRememberedValues();

  // Seams: the idle clock's time source and the application's end.
  void setTimeSource(IdleClock::TimeSource source);
  void setTerminator(std::function<void()> terminator);
  std::optional<IdleClock::TimePoint> lastActivityTime() const;

 private:
  void setUserLogin(bool login) { userLogin_ = login; }
  // Timer ticks wait while a gateway request or a waiting alert runs.
  bool ticksHeld() const;
  bool mayCloseWindow();
  void confirmSignOutAndEnd();
  void afterBlockingWork();
  void endLostSession();
  void returnToSignInForm();
  void forgetUser();
  void signInFromKeyboard();

  Parts parts_;
  SessionKeeper *keeper_;
  std::unique_ptr<X11ActivityFilter> x11Activity_;
  bool userLogin_ = false;
};
