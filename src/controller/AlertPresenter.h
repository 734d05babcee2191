#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

class IdleCountdownView;
class QMainWindow;
class VAROLib;
class VAROMask;

// What covers the main window for a moment: waiting alerts and questions, error texts, the
// progress overlay and the idle count-down (also over an open sheet).
class AlertPresenter {
 public:
  AlertPresenter(QMainWindow *window, VAROLib &lib);
  ~AlertPresenter();

  // Return once the user has pressed "好".
  void doAlert(const QString &message);
  void doAlert(const QString &title, const QString &message);
  // True when the user pressed "好".
  bool doConfirm(const QString &message);
  bool doConfirm(const QString &title, const QString &message);
  // The same with a button that names what it does in place of "好".
  bool doConfirm(const QString &title, const QString &message, const QString &goOn);
  // The text of a result code, or the gateway's own message when it sent one.
  void showErrMsg(int32_t code);
  void showErrMsg(int32_t code, const std::optional<QString> &errMsg2);
  // True while an alert waits for its answer.
  bool alertShowing() const { return alertDepth_ > 0; }

  void showMask(const std::optional<QString> &prompt);
  void showIdle(const QString &prompt);
  void hideMask();
  bool idleShowing() const;
  // The overlay is up for a step of its own (not the idle count-down).
  bool busyShowing() const;
  // The overlay of a slow step, unless one is up already; true when it raised it.
  bool raiseWaitOverlay();
  IdleCountdownView &idleCountdownView() const { return *idleView_; }

 private:
  // The index of the pressed button (WaitingAlert's codes).
  int runAlert(const QString &title, const QString &message, const QStringList &buttons);
  VAROMask *ensureMask();

  QMainWindow *window_;
  VAROLib &lib_;
  VAROMask *mask_ = nullptr;
  std::unique_ptr<IdleCountdownView> idleView_;
  int alertDepth_ = 0;
};
