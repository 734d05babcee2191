#pragma once

#include <QObject>

// For its lifetime, drops every click, key stroke, wheel turn and window-manager close aimed
// at any window of the application, so that nothing typed during a wait is replayed after it.
class InputDiscarder : public QObject {
  Q_OBJECT
 public:
  InputDiscarder();
  ~InputDiscarder() override;

  static bool isUserInput(const QEvent *event);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
};
