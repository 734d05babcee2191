/*
 * Asks for identity number, PIN and birthday, and hands them over through three public optionals.
 * The caller may set userID and userBirthday and call windowDidLoad() to prefill the fields. OK
 * writes all three back and ends with 1; cancelling empties them and ends with 0.
 */
#include "checks/QORBirthdayWindow.h"

#include "checks/DateSectionOnClick.h"
#include "ui_QORBirthdayWindow.h"

namespace {
const QString kDateFormat = QStringLiteral("yyyyMMdd");
}  // namespace

QORBirthdayWindow::QORBirthdayWindow(QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::QORBirthdayWindow>()) {
  ui_->setupUi(this);
  ui_->lblMessage->hide();
  // Shown unless windowDidLoad() finds a valid birthday to put in its place.
  ui_->txtBirthday->setDate(QDate(1980, 1, 1));
  DateSectionOnClick::install(ui_->txtBirthday);
  connect(ui_->btnOK, &QPushButton::clicked, this, &QORBirthdayWindow::btnOKOnClick);
  connect(ui_->btnCancel, &QPushButton::clicked, this, &QORBirthdayWindow::btnCancelOnClick);
}

QORBirthdayWindow::~QORBirthdayWindow() = default;

QLineEdit *QORBirthdayWindow::txtID() const {
  return ui_->txtID;
}
QLineEdit *QORBirthdayWindow::txtPIN() const {
  return ui_->txtPIN;
}
QDateEdit *QORBirthdayWindow::txtBirthday() const {
  return ui_->txtBirthday;
}
QLabel *QORBirthdayWindow::lblMessage() const {
  return ui_->lblMessage;
}

void QORBirthdayWindow::windowDidLoad() {
  if (userID) ui_->txtID->setText(*userID);
  // An unset or unreadable text gives an invalid date, so the field keeps its value; "19791231"
  // would replace it.
  const QDate birthday = QDate::fromString(userBirthday.value_or(QString()), kDateFormat);
  if (birthday.isValid()) ui_->txtBirthday->setDate(birthday);
}

void QORBirthdayWindow::showRefusal(const QString &message) {
  ui_->lblMessage->setText(message);
  ui_->lblMessage->show();
  // Only the PIN is emptied; the number and the date stay for the next try.
  ui_->txtPIN->clear();
  // A screen reader says why when the PIN field takes the focus.
  ui_->txtPIN->setAccessibleDescription(message);
  ui_->txtPIN->setFocus(Qt::OtherFocusReason);
}

void QORBirthdayWindow::btnOKOnClick() {
  const QString id = ui_->txtID->text();
  const QString pin = ui_->txtPIN->text();
  const QString birthday = ui_->txtBirthday->date().toString(kDateFormat);
  if (id.isEmpty() || pin.isEmpty() || birthday.isEmpty()) return;  // stays open, no message
  userID = id;
  userPIN = pin;
  userBirthday = birthday;
  done(1);
}

void QORBirthdayWindow::btnCancelOnClick() {
  // Prefilled values go as well, so nothing is left over from a cancelled sheet.
  userID.reset();
  userPIN.reset();
  userBirthday.reset();
  done(0);
}
