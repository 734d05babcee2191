#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QMainWindow;
class VAROMask;

// Waiting alerts on the main window and the progress overlay over it.
class AlertPresenter {
 public:
  explicit AlertPresenter(QMainWindow *window) : window_(window) {}

  // The index of the pressed button (WaitingAlert's codes).
  int runAlert(const QString &title, const QString &message, const QStringList &buttons);
  // True while an alert waits for its answer.
  bool alertShowing() const { return alertDepth_ > 0; }

  void showMask(const std::optional<QString> &prompt);
  void showIdle(const QString &prompt);
  void hideMask();
  bool idleShowing() const;
  // The overlay is up for a step of its own (not the idle count-down).
  bool busyShowing() const;

 private:
  VAROMask *ensureMask();

  QMainWindow *window_;
  VAROMask *mask_ = nullptr;
  int alertDepth_ = 0;
};
