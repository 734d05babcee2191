/*
 * Holds an action until its window gets a paint event or the optional delay ends. Both paths lead
 * to fire(), which runs the action once.
 */
#include "AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

AfterFirstPaint::AfterFirstPaint(QWidget *window, std::function<void()> action)
    : QObject(window), action_(std::move(action)) {
  window->installEventFilter(this);
}

void AfterFirstPaint::run(QWidget *window, std::function<void()> action, int fallbackMs) {
  auto *watcher = new AfterFirstPaint(window, std::move(action));
  if (fallbackMs >= 0) QTimer::singleShot(fallbackMs, watcher, &AfterFirstPaint::fire);
}

bool AfterFirstPaint::eventFilter(QObject *watched, QEvent *event) {
  // Queued: the paint itself completes first.
  if (event->type() == QEvent::Paint) QTimer::singleShot(0, this, &AfterFirstPaint::fire);
  return QObject::eventFilter(watched, event);
}

void AfterFirstPaint::fire() {
  if (!action_) return;
  parent()->removeEventFilter(this);
  const auto action = std::move(action_);
  // A moved-from std::function has no defined content. Emptying it before the call turns further
  // queued calls into no-ops, even if the action runs an event loop.
  action_ = nullptr;
  action();
}
