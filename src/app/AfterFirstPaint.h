#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Runs an action once a window has painted for the first time, so that work which is not needed
// to show the window (a gateway exchange, translations) does not hold up its first paint. Without
// a paint (a start minimised or on a platform that does not expose it) the fallback delay runs it.
class AfterFirstPaint : public QObject {
 public:
  static constexpr int kNoFallback = -1;
  static void run(QWidget *window, std::function<void()> action, int fallbackMs = kNoFallback);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  AfterFirstPaint(QWidget *window, std::function<void()> action);
  void fire();

  std::function<void()> action_;
};
