/*
 * Runs the save sheet, which writes an issued certificate and its key to a password-protected
 * file. windowDidLoad proposes a path, the browse button changes only the path field, and OK reads
 * the fields, checks them, asks before replacing and lets an IssuedCertificateSaver write. After
 * success the saver is kept for takeSaver, the delegate is told and the sheet ends with 1. Every
 * refusal or failure leaves the sheet open for another try.
 */
#include "dialogs/SavePfxWindowController.h"

#include <QFileInfo>

#include "common/CoreServices.h"
#include "common/FailureCauseText.h"
#include "common/FileStore.h"
#include "common/RegexText.h"
#include "common/SystemLog.h"
#include "flows/UnfinishedIssuance.h"
#include "ui_SavePfxWindowController.h"

SavePfxWindowController::SavePfxWindowController(CoreServices &services, QWidget *parent)
    : QDialog(parent), services_(services), ui_(std::make_unique<Ui::SavePfxWindowController>()) {
  ui_->setupUi(this);
  connect(ui_->btnBrowserFilePath, &QPushButton::clicked, this,
          &SavePfxWindowController::btnBrowserFilePathOnClick);
  connect(ui_->btnOK, &QPushButton::clicked, this, &SavePfxWindowController::btnOKOnClick);
  connect(ui_->btnCancel, &QPushButton::clicked, this, &SavePfxWindowController::btnCancelOnClick);
}

SavePfxWindowController::~SavePfxWindowController() = default;

QLineEdit *SavePfxWindowController::lblPfxFilePath() const {
  return ui_->lblPfxFilePath;
}
QLabel *SavePfxWindowController::lblPromptMsg() const {
  return ui_->lblPromptMsg;
}
QLineEdit *SavePfxWindowController::txtPfxPwd() const {
  return ui_->txtPfxPwd;
}
QLineEdit *SavePfxWindowController::txtPfxPwdCfm() const {
  return ui_->txtPfxPwdCfm;
}

void SavePfxWindowController::windowDidLoad() {
  // A remembered path overrides the folder and name set by the opener, so b64Cert must be set
  // before this call.
  if (const auto earlier = UnfinishedIssuance::rememberedPathFor(b64Cert)) {
    pfxFilePath = RegexText::folderOf(*earlier);
    pfxFileName = RegexText::fileNameOf(*earlier);
  }
  // Blank counts as missing for both parts, so the field ends up with a folder and a name, at
  // worst "cert.pfx" in the home folder.
  if (!pfxFilePath || pfxFilePath->trimmed().isEmpty()) pfxFilePath = FileStore::homePath();
  if (!pfxFileName || pfxFileName->trimmed().isEmpty()) pfxFileName = QStringLiteral("cert.pfx");
  ui_->lblPfxFilePath->setText(*pfxFilePath + u'/' + *pfxFileName);
  ui_->txtPfxPwd->clear();
  ui_->txtPfxPwdCfm->clear();
  ui_->lblPromptMsg->setText(policy.promptMsg.value_or(QString("")));
}

void SavePfxWindowController::btnBrowserFilePathOnClick() {
  const auto chosen =
      fileChooser(this, {QStringLiteral("憑證檔儲存路徑選擇"), ui_->lblPfxFilePath->text(), true,
                         true, QStringLiteral("pfx"), true});
  if (!chosen) return;
  const bool folder = QFileInfo(*chosen).isDir();
  // A chosen folder gets the proposed name: "/data" with "cert.pfx" becomes "/data/cert.pfx". A
  // chosen file is taken whole. The members stay unchanged until OK.
  ui_->lblPfxFilePath->setText(folder ? *chosen + u'/' + pfxFileName.value_or(QString()) : *chosen);
}

void SavePfxWindowController::btnOKOnClick() {
  const QString fullPath = ui_->lblPfxFilePath->text();
  const QString password = ui_->txtPfxPwd->text();
  if (const auto problem =
          savePasswordViolation(fullPath, password, ui_->txtPfxPwdCfm->text(), policy)) {
    showDialogError(this, *problem);  // the fields keep what was typed
    return;
  }
  // Asked only when a file is already there; declining returns to the sheet with all entries
  // intact.
  if (QFileInfo(fullPath).isFile() && !replaceQuestion(this, fullPath)) return;
  pfxFilePath = RegexText::folderOf(fullPath);
  pfxFileName = RegexText::fileNameOf(fullPath);
  pfxFilePwd = password;
  // Local until the save succeeds, so a failed attempt lets go of its saver on return and the next
  // OK starts with a new one.
  auto saver = std::make_shared<IssuedCertificateSaver>(services_, fullPath, pfxFilePwd);
  const int32_t code = saver->save(b64Cert, b64PrivateKey);
  // Busy has its own message and must be tested before the general failure branch below.
  if (code == IssuedCertificateSaver::kBusy) {
    showDialogError(this, CertificateFileLock::busyMessage());
    return;
  }
  if (code != 0) {
    // Codes with a known cause are explained along with the path; the rest get the general text.
    const auto cause = FailureCauseText::causeOfCode(code);
    showDialogError(
        this,
        cause ? QStringLiteral("憑證檔儲存失敗：%1").arg(FailureCauseText::text({*cause, fullPath}))
              : QStringLiteral("憑證檔儲存失敗，請檢查並確認您的憑證檔儲存資訊"));
    return;
  }
  // Stored before the delegate call and done(1), so whoever reacts to either can already take it.
  // takeSaver moves it out, so a second call gets null.
  saver_ = std::move(saver);
  const SystemLog &log = services_.log();
  log.write(QStringLiteral("save pfx file done!! ready to invoke delegate!!"));
  if (delegate) delegate->getSavePfxWindowData(*pfxFilePath, *pfxFileName, pfxFilePwd);
  log.write(QStringLiteral("invoke delegate done!!"));
  done(1);
}

void SavePfxWindowController::btnCancelOnClick() {
  done(0);
}
