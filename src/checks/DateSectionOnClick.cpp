#include "checks/DateSectionOnClick.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>

DateSectionOnClick::DateSectionOnClick(QDateTimeEdit *edit) : QObject(edit), edit_(edit) {}

void DateSectionOnClick::install(QDateTimeEdit *edit) {
  auto *filter = new DateSectionOnClick(edit);
  if (QLineEdit *line = edit->findChild<QLineEdit *>()) line->installEventFilter(filter);
}

bool DateSectionOnClick::eventFilter(QObject *watched, QEvent *event) {
  // The press has placed the caret; the release selects the part it is in.
  if (event->type() == QEvent::MouseButtonRelease && edit_->hasFocus()) {
    edit_->setSelectedSection(edit_->currentSection());
  }
  return QObject::eventFilter(watched, event);
}
