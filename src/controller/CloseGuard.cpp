/*
 * Filters the window's events and swallows a close when the decision callback returns false; the
 * callback is asked only for close events of that window.
 */
#include "controller/CloseGuard.h"

#include <QCloseEvent>
#include <QWidget>

CloseGuard::CloseGuard(QWidget *window, Decision mayClose)
    : QObject(window), window_(window), mayClose_(std::move(mayClose)) {
  window_->installEventFilter(this);
}

bool CloseGuard::eventFilter(QObject *watched, QEvent *event) {
  if (watched == window_ && event->type() == QEvent::Close && !mayClose_()) {
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}
