#include "checks/QORBirthdayWindow.h"

#include "ui_QORBirthdayWindow.h"

QORBirthdayWindow::QORBirthdayWindow(QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::QORBirthdayWindow>()) {
  ui_->setupUi(this);
  ui_->txtBirthday->setDate(QDate(1980, 1, 1));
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

void QORBirthdayWindow::windowDidLoad() {
  if (userID) ui_->txtID->setText(*userID);
}

void QORBirthdayWindow::btnOKOnClick() {
  const QString id = ui_->txtID->text();
  const QString pin = ui_->txtPIN->text();
  const QString birthday = ui_->txtBirthday->date().toString(QStringLiteral("yyyyMMdd"));
  if (id.isEmpty() || pin.isEmpty() || birthday.isEmpty()) return;  // stays open, no message
  userID = id;
  userPIN = pin;
  userBirthday = birthday;
  done(1);
}

void QORBirthdayWindow::btnCancelOnClick() {
  userID.reset();
  userPIN.reset();
  userBirthday.reset();
  done(0);
}
