/*
 * Runs the load sheet: the user picks a file and types its password, and OK has checkPfxAgainst
 * compare it with the expected values the opener set. A match goes to the delegate with the
 * certificate's description and ends the sheet with 1. A mismatch shows the reason and lets the
 * user try again; Cancel ends with 0.
 */
#include "dialogs/LoadPfxWindowController.h"

#include "common/FileStore.h"
#include "flows/PfxFileCheck.h"
#include "ui_LoadPfxWindowController.h"

LoadPfxWindowController::LoadPfxWindowController(CoreServices &services, QWidget *parent)
    : QDialog(parent), services_(services), ui_(std::make_unique<Ui::LoadPfxWindowController>()) {
  ui_->setupUi(this);
  connect(ui_->btnBrowseFile, &QPushButton::clicked, this,
          &LoadPfxWindowController::btnBrowseFileOnClick);
  connect(ui_->btnOk, &QPushButton::clicked, this, &LoadPfxWindowController::btnOkOnClick);
  connect(ui_->btnCancel, &QPushButton::clicked, this, &LoadPfxWindowController::btnCancelOnClick);
}

LoadPfxWindowController::~LoadPfxWindowController() = default;

QLineEdit *LoadPfxWindowController::lblPfxFilePath() const {
  return ui_->lblPfxFilePath;
}
QLineEdit *LoadPfxWindowController::txtPfxFilePwd() const {
  return ui_->txtPfxFilePwd;
}

void LoadPfxWindowController::windowDidLoad() {
  // Without a proposed path the home folder is shown, which also becomes the file chooser's
  // starting point.
  if (!pfxFilePath || pfxFilePath->isEmpty()) pfxFilePath = FileStore::homePath();
  ui_->lblPfxFilePath->setText(*pfxFilePath);
}

void LoadPfxWindowController::btnBrowseFileOnClick() {
  const auto chosen =
      fileChooser(this, {QStringLiteral("請選擇憑證檔"), ui_->lblPfxFilePath->text(), false, true,
                         QStringLiteral("pfx")});
  if (!chosen) return;
  pfxFilePath = *chosen;
  ui_->lblPfxFilePath->setText(*pfxFilePath);
}

void LoadPfxWindowController::btnOkOnClick() {
  // The field decides, not the member: whatever path it shows at OK is checked and passed on.
  pfxFilePath = ui_->lblPfxFilePath->text();
  const QString password = ui_->txtPfxFilePwd->text();
  // The braces follow the order hash, CN, serial, issuer, which differs from the members' order in
  // the class; a swap would still compile.
  const auto check = checkPfxAgainst(services_, *pfxFilePath, password,
                                     {certHashToCmp, cnToCmp, hexSerialToCmp, issuerToCmp});
  if (check.message) {
    showDialogError(this, *check.message);
    // Only the password is cleared, so the user can retry on the same file.
    ui_->txtPfxFilePwd->clear();
    return;
  }
  // certInfo is dereferenced unchecked, relying on a check without a message having filled it in.
  if (delegate) delegate->getLoadPfxWindowData(*pfxFilePath, password, *check.certInfo);
  done(1);
}

void LoadPfxWindowController::btnCancelOnClick() {
  done(0);
}
