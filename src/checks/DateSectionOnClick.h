#pragma once

#include <QObject>

class QDateTimeEdit;

// A click into a date field selects the part under the pointer (year, month or day), so the
// digits typed next replace it; a click alone leaves the caret in a full part, where typing
// does nothing.
class DateSectionOnClick : public QObject {
  Q_OBJECT
 public:
  static void install(QDateTimeEdit *edit);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  explicit DateSectionOnClick(QDateTimeEdit *edit);
  QDateTimeEdit *edit_;
};
