#pragma once

#include <QObject>

class QAbstractButton;

// Enter or Return on a focused button presses it, as Space does. Dialogs give their buttons
// this by themselves; a main window's buttons need it added.
class EnterPressesButton : public QObject {
  Q_OBJECT
 public:
  static void install(QAbstractButton *button);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  explicit EnterPressesButton(QAbstractButton *button);
  QAbstractButton *button_;
};
