#include "controller/InputDiscarder.h"

#include <QCoreApplication>
#include <QEvent>

InputDiscarder::InputDiscarder() {
  QCoreApplication::instance()->installEventFilter(this);
}

InputDiscarder::~InputDiscarder() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

bool InputDiscarder::isUserInput(const QEvent *event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

bool InputDiscarder::eventFilter(QObject *watched, QEvent *event) {
  if (isUserInput(event)) return true;
  // A window the user asks to close now would end a flow in the middle of its request; a
  // dialog the program ends (done() closes it) must still go.
  if (event->type() == QEvent::Close && event->spontaneous() && watched->isWidgetType()) {
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}
