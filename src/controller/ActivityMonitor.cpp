#include "controller/ActivityMonitor.h"

#include <QCoreApplication>
#include <QMouseEvent>

ActivityMonitor::ActivityMonitor(Handler handler, QObject *parent)
    : QObject(parent), handler_(std::move(handler)) {
  QCoreApplication::instance()->installEventFilter(this);
}

ActivityMonitor::~ActivityMonitor() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

// Only the widget-level delivery counts: by then the press has been aimed at the widget under
// the pointer (the overlay, where it is shown), so taking the overlay down here lets it still
// swallow the press that woke it.
bool ActivityMonitor::eventFilter(QObject *watched, QEvent *event) {
  if (!watched->isWidgetType()) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) handler_();
      break;
    case QEvent::KeyPress:
      handler_();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
