/*
 * Shows the agreement page and ends with 1 for going on or 0 for cancelling. The constructor wires
 * the controls and then loads the page itself, so a caller needs no further call before showing
 * the sheet.
 */
#include "checks/UserAgreementWindowController.h"

#include <QFile>

#include "ui_UserAgreementWindowController.h"

UserAgreementWindowController::UserAgreementWindowController(QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::UserAgreementWindowController>()) {
  ui_->setupUi(this);
  // Every change of the box counts: a click, the space bar, a screen reader's toggle action.
  connect(ui_->chkAgree, &QCheckBox::toggled, this,
          &UserAgreementWindowController::chkUserAgreeOnClick);
  connect(ui_->btnNextStep, &QPushButton::clicked, this,
          &UserAgreementWindowController::btnNextStepOnClick);
  connect(ui_->btnCancel, &QPushButton::clicked, this,
          &UserAgreementWindowController::btnCancelOnClick);
  windowDidLoad();
}

UserAgreementWindowController::~UserAgreementWindowController() = default;

QPushButton *UserAgreementWindowController::btnNextStep() const {
  return ui_->btnNextStep;
}
QCheckBox *UserAgreementWindowController::chkAgree() const {
  return ui_->chkAgree;
}
QTextBrowser *UserAgreementWindowController::wvUserAgreement() const {
  return ui_->wvUserAgreement;
}

void UserAgreementWindowController::windowDidLoad() {
  // The page is built into the program as a Qt resource. If it cannot be opened, the text view is
  // left as the form set it up.
  QFile page(QStringLiteral(":/UserAgreement.html"));
  if (page.open(QIODevice::ReadOnly))
    ui_->wvUserAgreement->setHtml(QString::fromUtf8(page.readAll()));
}

void UserAgreementWindowController::chkUserAgreeOnClick() {
  // Follows the box both ways: clearing the tick disables the button again. It runs on a change
  // only, so the state before the first toggle comes from the form.
  ui_->btnNextStep->setEnabled(ui_->chkAgree->isChecked());
}

void UserAgreementWindowController::btnNextStepOnClick() {
  done(1);
}

void UserAgreementWindowController::btnCancelOnClick() {
  done(0);
}
