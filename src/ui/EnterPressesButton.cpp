/*
 * Event filter that turns Return or keypad Enter on an enabled button into an animated click and
 * consumes the key; other events go on to the base class.
 */
#include "ui/EnterPressesButton.h"

#include <QAbstractButton>
#include <QKeyEvent>

EnterPressesButton::EnterPressesButton(QAbstractButton *button)
    : QObject(button), button_(button) {}

void EnterPressesButton::install(QAbstractButton *button) {
  // Parented to the button, so Qt deletes the filter along with it.
  button->installEventFilter(new EnterPressesButton(button));
}

bool EnterPressesButton::eventFilter(QObject *watched, QEvent *event) {
  if (watched == button_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && button_->isEnabled()) {
      button_->animateClick();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
