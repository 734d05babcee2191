#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Asks before the main window closes (window-manager close, Alt+F4): the decision is the
// controller's, which may refuse and take over (confirm, sign out, end).
class CloseGuard : public QObject {
  Q_OBJECT
 public:
  using Decision = std::function<bool()>;  // true lets the window close
  CloseGuard(QWidget *window, Decision mayClose);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  QWidget *window_;
  Decision mayClose_;
};
