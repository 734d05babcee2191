/*
 * Runs the load and password-change dialogs as sheets and passes on what they report. Each show
 * method fills its dialog and names this object its delegate; the delegate callbacks keep the held
 * password in step with the current file and record the certificate. A load answer waits in
 * loaded_ until the sheet ends, so the dialog must report before it closes.
 */
#include "controller/PfxFileSheets.h"

#include "common/CoreServices.h"
#include "common/SystemLog.h"
#include "controller/AlertPresenter.h"
#include "controller/CurrentPfxFile.h"
#include "flows/CertificateRecord.h"
#include "flows/PasswordPolicy.h"
#include "gateway/VAROLib.h"

namespace {
const QString kChangeCancelled = QStringLiteral("使用者按下取消鍵");
const QString kChangeDone = QStringLiteral("密碼變更完成");
}  // namespace

void PfxFileSheets::showLoadPfxWindow(const QString &cnToCmp, const QString &issuerToCmp,
                                      const QString &hexSerialToCmp, const QString &certHashToCmp,
                                      LoadHandler handler) {
  auto *sheet = sheets_.replaceDialog(loadPfxFileController_, lib_.services());
  sheet->delegate = this;
  sheet->cnToCmp = cnToCmp;
  sheet->issuerToCmp = issuerToCmp;
  sheet->hexSerialToCmp = hexSerialToCmp;
  sheet->certHashToCmp = certHashToCmp;
  sheet->pfxFilePath = lib_.getCurrentPfxFilePath();
  sheet->windowDidLoad();
  // An earlier answer must not pass for this sheet's: a load cancelled without one hands over an
  // empty LoadedPfx.
  loaded_.reset();
  sheets_.beginSheet(sheet, [this, handler = std::move(handler)](int code) {
    // Copied out and cleared before the handler runs, so a handler that opens the load sheet again
    // starts with no old answer.
    const LoadedPfx loaded = loaded_.value_or(LoadedPfx());
    loaded_.reset();  // the password goes with the answer
    handler(code, loaded);
  });
}

void PfxFileSheets::getLoadPfxWindowData(const QString &pfxFilePath, const QString &pfxFilePwd,
                                         const CertInfo &certInfo) {
  loaded_ = LoadedPfx{pfxFilePath, pfxFilePwd, certInfo};
  recordCertificate(lib_.services().log(), pfxFilePath, certInfo);
  current_.setCurrentPfxFilePath(pfxFilePath);
  current_.setCurrentPfxFilePwd(pfxFilePwd);
}

void PfxFileSheets::showChgPfxPwdWindow(SheetPresenter::SheetHandler handler) {
  auto *sheet = sheets_.replaceDialog(chgPfxPwdController_, lib_.services());
  // As its delegate we hear of the change, so the held password follows the current file.
  sheet->delegate = this;
  sheet->policy = PasswordPolicy::fromConfig(lib_.getSvrCfg());
  sheet->pfxFilePath = lib_.getCurrentPfxFilePath().value_or(QString(""));
  lib_.services().log().write(QStringLiteral("setPfxFilePath done!!"));
  sheet->windowDidLoad();
  sheets_.beginSheet(sheet, std::move(handler));
}

void PfxFileSheets::getChgPfxPwdWindowData(const QString &pfxFilePath, const QString &pfxFilePwd) {
  // With no current file the comparison is false, and changing another file's password leaves the
  // held one alone; the certificate is recorded either way.
  if (lib_.getCurrentPfxFilePath() == pfxFilePath) current_.setCurrentPfxFilePwd(pfxFilePwd);
  recordCertificateFile(lib_.services(), pfxFilePath, pfxFilePwd);
}

void PfxFileSheets::doChangePfxPwd() {
  showChgPfxPwdWindow([this](int code) {
    // Codes other than these two end without an alert.
    if (code == SheetPresenter::kSheetCancelled) alerts_.doAlert(kChangeCancelled);
    if (code == SheetPresenter::kSheetConfirmed) alerts_.doAlert(kChangeDone);
  });
}

QDialog *PfxFileSheets::currentSheet() const {
  for (QDialog *dialog :
       std::initializer_list<QDialog *>{loadPfxFileController_, chgPfxPwdController_}) {
    // The guarded pointers read as null once a dialog is destroyed, hence the check before
    // isVisible.
    if (dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}
