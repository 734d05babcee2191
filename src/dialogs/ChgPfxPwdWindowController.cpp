/*
 * Runs the change-password sheet from prefilled fields to a rewritten file. The opener sets the
 * public fields and calls windowDidLoad, which copies them into the widgets. OK checks the input,
 * takes the file lock, changes the password, then hands path and new password to the delegate and
 * ends with 1. A failure shows an alert and leaves the sheet open, and Cancel ends with 0.
 */
#include "dialogs/ChgPfxPwdWindowController.h"

#include "pki/CertificateFileLock.h"
#include "pki/RSAUtility.h"
#include "ui_ChgPfxPwdWindowController.h"

ChgPfxPwdWindowController::ChgPfxPwdWindowController(CoreServices &services, QWidget *parent)
    : QDialog(parent), services_(services), ui_(std::make_unique<Ui::ChgPfxPwdWindowController>()) {
  ui_->setupUi(this);
  // The path follows the file chooser only.
  ui_->lblPfxFilePath->setReadOnly(true);
  connect(ui_->btnBrowseFile, &QPushButton::clicked, this,
          &ChgPfxPwdWindowController::btnBrowseFileOnClick);
  connect(ui_->btnOK, &QPushButton::clicked, this, &ChgPfxPwdWindowController::btnOkOnClick);
  connect(ui_->btnCancel, &QPushButton::clicked, this,
          &ChgPfxPwdWindowController::btnCancelOnClick);
}

ChgPfxPwdWindowController::~ChgPfxPwdWindowController() = default;

QLineEdit *ChgPfxPwdWindowController::lblPfxFilePath() const {
  return ui_->lblPfxFilePath;
}
QLabel *ChgPfxPwdWindowController::lblPwdRulePrompt() const {
  return ui_->lblPwdRulePrompt;
}
QLineEdit *ChgPfxPwdWindowController::txtOldPwd() const {
  return ui_->txtOldPwd;
}
QLineEdit *ChgPfxPwdWindowController::txtNewPwd() const {
  return ui_->txtNewPwd;
}
QLineEdit *ChgPfxPwdWindowController::txtNewPwdCfm() const {
  return ui_->txtNewPwdCfm;
}

void ChgPfxPwdWindowController::windowDidLoad() {
  ui_->lblPfxFilePath->setText(pfxFilePath);
  ui_->txtOldPwd->clear();
  ui_->txtNewPwd->clear();
  ui_->txtNewPwdCfm->clear();
  ui_->lblPwdRulePrompt->setText(policy.promptMsg.value_or(QString("")));
}

void ChgPfxPwdWindowController::btnBrowseFileOnClick() {
  // The braces fill FileChoice in order: title, start path, no folders, files allowed, extension;
  // saving keeps its default of false.
  const auto chosen =
      fileChooser(this, {QStringLiteral("請選擇憑證檔"), ui_->lblPfxFilePath->text(), false, true,
                         QStringLiteral("pfx")});
  if (!chosen) return;
  // Member and field change together, because OK works from the member while the user sees the
  // field.
  pfxFilePath = *chosen;
  ui_->lblPfxFilePath->setText(pfxFilePath);
}

// Common exit for every refused OK: all three passwords must be typed again, while the chosen path
// stays.
void ChgPfxPwdWindowController::fail(const QString &message) {
  showDialogError(this, message);
  ui_->txtOldPwd->clear();
  ui_->txtNewPwd->clear();
  ui_->txtNewPwdCfm->clear();
}

void ChgPfxPwdWindowController::btnOkOnClick() {
  const QString oldPwd = ui_->txtOldPwd->text();
  const QString newPwd = ui_->txtNewPwd->text();
  if (const auto problem =
          changePasswordViolation(pfxFilePath, newPwd, ui_->txtNewPwdCfm->text(), policy)) {
    fail(*problem);
    return;
  }
  // No other program writes the file between the reading and the rename.
  const CertificateFileLock lock(pfxFilePath);
  // The lock is a local object, so it is held until this method returns, including during the
  // delegate call below.
  if (!lock.locked()) {
    fail(CertificateFileLock::busyMessage());
    return;
  }
  const int32_t code = RSAUtility(services_).changePwd(pfxFilePath, oldPwd, newPwd);
  if (code != 0) {
    fail(changePasswordFailure(code));
    return;
  }
  // Set only after the change succeeded, so a failed attempt leaves the earlier value in place.
  pfxFileNewPwd = newPwd;
  // The delegate hears of the change before done(1) ends the sheet, so its data is in place when
  // the return code arrives.
  if (delegate) delegate->getChgPfxPwdWindowData(pfxFilePath, pfxFileNewPwd);
  done(1);
}

void ChgPfxPwdWindowController::btnCancelOnClick() {
  done(0);
}
