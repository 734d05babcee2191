// AppDelegate: the certificate application and renewal flows, the two certificate views and
// the password change. Each step that waits for the user is a sheet whose handler goes on.
#include "checks/QORBirthdayWindow.h"
#include "checks/UserAgreementWindowController.h"
#include "controller/AppDelegate.h"
#include "dialogs/core/UnfinishedIssuance.h"
#include "gateway/ReplyReader.h"

namespace {
// An empty record gives id 0, so activeCert is called with 0 when no record came back with the
// certificate.
int32_t certIdOf(const std::optional<CertInfo> &record) {
  return record ? ReplyReader::leadingInt(record->value(QStringLiteral("certId"))) : 0;
}
}  // namespace

// Uses the values getSavePfxWindowData stored last, so it is meaningful only after a save. Folder
// "/home/u" and name "a.pfx" give "/home/u/a.pfx"; with nothing stored the result is just "/".
QString AppDelegate::savedFilePath() const {
  const ResultMap saved = savePfxFileWindowResult_.value_or(ResultMap());
  return saved.value(QStringLiteral("pfxFilePath")) + u'/' +
         saved.value(QStringLiteral("pfxFileName"));
}

// ============================================================================ application

int32_t AppDelegate::doApplyCert(const QString &cn) {
  showMask();
  // The application continues from handler to handler: agreement, identity check, certificate
  // request, save dialog, activation. cn is captured by value, so the handler does not depend on
  // the caller's string still existing when it runs.
  showUserAgreement([this, cn](int code) {
    if (userAgreementWindowController_) userAgreementWindowController_->deleteLater();
    // Codes other than cancelled and confirmed match neither test, so a sheet that was abandoned
    // ends the flow here without a further step.
    if (code == kSheetCancelled) hideMask();
    if (code == kSheetConfirmed) PAXCustomUserCheck(cn);
  });
  // Returned whatever the user answers in the sheet, so callers cannot read the outcome of the
  // application from it.
  return -1;
}

// Second step of the application: the identity dialog supplies number, PIN and birthday, and only
// a result of 0 from qorIDVerify leads on to continueApplication.
int32_t AppDelegate::PAXCustomUserCheck(const QString &cn) {
  showPAXIdVerifyDialog([this, cn](int code) {
    if (userAgreementWindowController_) userAgreementWindowController_->deleteLater();
    if (code == kSheetCancelled) hideMask();
    // The dialog slot is a QPointer and becomes null once the dialog is deleted, so it is tested
    // before its fields are read.
    if (code != kSheetConfirmed || !qorBirthdayWindowController_) return;
    // The three values are copied out before the dialog is given up, so the request below no
    // longer needs it. A value that was not filled in goes out as an empty string.
    const QString id = qorBirthdayWindowController_->userID.value_or(QString());
    const QString pin = qorBirthdayWindowController_->userPIN.value_or(QString());
    const QString birthday = qorBirthdayWindowController_->userBirthday.value_or(QString());
    qorBirthdayWindowController_->deleteLater();
    showMask(QStringLiteral("身份驗證進行中，請稍候..."));
    std::optional<QString> errMsg;
    const int32_t checked = getVAROlib().qorIDVerify(id, pin, birthday, &errMsg);
    if (checked != 0) {
      hideMask();
      showErrMsg(checked, errMsg);
      return;
    }
    continueApplication(cn);
  });
  return -1;
}

// Third step: requests the certificate and passes it with its private key to the save step.
// Nothing is activated here; that waits until the user has saved the file, in applicationSaved.
void AppDelegate::continueApplication(const QString &cn) {
  showMask(QStringLiteral("正在進行憑證申請..."));
  std::optional<QString> key, cert, errMsg;
  std::optional<CertInfo> record;
  const int32_t code = getVAROlib().applyCert(cn, &key, &cert, &record, &errMsg);
  showMask(QStringLiteral("正在取回憑證資訊..."));
  if (code != 0) {
    hideMask();
    showErrMsg(code, errMsg);
    // Asks for the function status again, so that the buttons follow the state after the failed
    // request.
    setBtnStatus();
    return;
  }
  // Must happen before the save dialog opens: applicationSaved is not handed the record and takes
  // the certificate id for the activation from applyCertInfo_.
  setApplyCertInfo(record);
  showMask(QStringLiteral("正在儲存憑證資訊..."));
  std::optional<QString> path = getVAROlib().getCurrentPfxFilePath();
  std::optional<QString> noPassword;
  // No password is held for a new certificate, so this opens the save dialog.
  doApplyCertSaveToPfx(cert.value_or(QString("")), key, &path, &noPassword, &errMsg);
  (void)cn;
}

int32_t AppDelegate::doApplyCertSaveToPfx(const QString &b64Cert,
                                          const std::optional<QString> &b64PrivateKey,
                                          std::optional<QString> *pfxFilePath,
                                          std::optional<QString> *pfxFilePwd,
                                          std::optional<QString> *errMsg) {
  // Exports directly only when there is a non-empty path and a password that is set; an empty
  // password still counts as set. In every other case the save dialog opens and -1 is returned in
  // place of an export result.
  if (pfxFilePath && *pfxFilePath && !(*pfxFilePath)->isEmpty() && pfxFilePwd && *pfxFilePwd) {
    const int32_t code =
        getVAROlib().exportCert(b64Cert, b64PrivateKey, **pfxFilePath, **pfxFilePwd, errMsg);
    hideMask();
    return code;
  }
  const QString cn = currentCn();
  showSavePfxWindow(b64Cert, b64PrivateKey, [this, cn](int code) { applicationSaved(cn, code); });
  return -1;
}

// Last step of the application. The order is save, then activate, then deploy: a cancelled save
// returns before activeCert, so a certificate whose file the user did not keep is not activated
// from here.
void AppDelegate::applicationSaved(const QString &cn, int returnCode) {
  if (returnCode == kSheetCancelled) {
    doAlert(QStringLiteral("使用者取消儲存憑證檔，憑證申請未完成"));
    hideMask();
    return;
  }
  if (returnCode != kSheetConfirmed) return;
  const QString folder =
      savePfxFileWindowResult_.value_or(ResultMap()).value(QStringLiteral("pfxFilePath"));
  std::optional<QString> errMsg;
  const int32_t activated = getVAROlib().activeCert(certIdOf(applyCertInfo_), folder, &errMsg);
  // The file is already saved when the activation fails, which is why the message is given its
  // full path along with the error code.
  if (activated != 0) {
    doAlert(UnfinishedIssuance::activationFailed(UnfinishedIssuance::Flow::Apply, savedFilePath(),
                                                 activated));
    hideMask();
  } else {
    showMask(QStringLiteral("已完成憑證儲存"));
    hideMask();
    doAlert(QStringLiteral("憑證申請完成"));
    // Deployment follows a successful activation only; the failure branch above leaves it out.
    doDepCert(cn);
  }
  // Runs after success and failure alike. The client view is asked to load by itself, using the
  // path and password that getSavePfxWindowData handed to the library when the file was saved.
  setBtnStatus();
  doQryClntCertInfo(cn, true);
}

// ============================================================================ renewal

int32_t AppDelegate::doRenewCert(const QString &cn) {
  showMask();
  showUserAgreement([this, cn](int code) { renewalAgreed(cn, code); });
  return -1;
}

// Picks the way of renewal once the agreement sheet has ended. Each branch either goes on to a
// renewal step or removes the mask.
void AppDelegate::renewalAgreed(const QString &cn, int returnCode) {
  if (returnCode == kSheetCancelled) {
    hideMask();
    doAlert(QStringLiteral("使用者按下取消鍵，無法進行憑證更新"));
    return;
  }
  if (returnCode != kSheetConfirmed) return;
  // The second character of the status is the renewal state: "01" gives 1 and "02" gives 2. It is
  // the status last given to setBtnStatus, not a fresh query.
  const int32_t state = ReplyReader::leadingInt(currentFnStatus_.mid(1, 1));
  // State 2 goes straight to the renewal request, while state 1 first has the user load the old
  // certificate. Any other state is refused.
  if (state == 2) {
    showMask(QStringLiteral("正在接續前次未完成的憑證更新..."));
    doRenewCert(cn, QString(""), QString(""));
  } else if (state == 1) {
    showMask(QStringLiteral("正在進行憑證更新..."));
    doRenewCertWithSign(cn);
  } else {
    hideMask();
    doAlert(QStringLiteral("您目前不允許進行憑證更新"));
  }
}

// Asks for the last active certificate first, because the load dialog needs its issuer and serial
// to compare with the file the user picks. Without that record the renewal stops before a dialog
// opens.
int32_t AppDelegate::doRenewCertWithSign(const QString &cn) {
  showMask(QStringLiteral("取得將屆期舊憑證資訊中..."));
  const auto last = getVAROlib().getLastActiveCertInfo(cn);
  if (!last || last->isEmpty()) {
    hideMask();
    doAlert(QStringLiteral("讀取伺服器端將屆期憑證資訊失敗，請稍後再嘗試進行憑證更新"));
    return -1;
  }
  showMask(QStringLiteral("正在驗證舊憑證資訊"));
  showLoadPfxWindow(cn, last->value(QStringLiteral("issuer")),
                    last->value(QStringLiteral("serial")), QString(""), [this, cn](int code) {
                      if (code == kSheetCancelled) {
                        hideMask();
                        doAlert(QStringLiteral("使用者按下取消鍵，憑證更新取消"));
                      }
                      if (code != kSheetConfirmed) return;
                      showMask(QStringLiteral("正在進行憑證更新"));
                      // getLoadPfxWindowData stored these values when the dialog accepted the
                      // file. Path and password go straight on to the renewal request.
                      const ResultMap loaded = loadPfxFileWindowResult_.value_or(ResultMap());
                      doRenewCert(cn, loaded.value(QStringLiteral("pfxFilePath")),
                                  loaded.value(QStringLiteral("pfxFilePwd")));
                    });
  // Says only that the load dialog was started; the renewal itself runs from the handler and
  // reports through alerts.
  return 0;
}

int32_t AppDelegate::doRenewCert(const QString &cn, const QString &pfxFilePath,
                                 const QString &pfxFilePwd) {
  std::optional<QString> cert, errMsg;
  std::optional<CertInfo> record;
  const int32_t code = getVAROlib().renewCert(cn, pfxFilePath, pfxFilePwd, &cert, &record, &errMsg);
  if (code != 0) {
    hideMask();
    showErrMsg(code, errMsg);
    return code;
  }
  showMask(QStringLiteral("正在儲存憑證資訊"));
  // The record travels inside the handler by value, so renewalSaved has the new certificate's id
  // without the applyCertInfo_ field that the application flow uses.
  showSavePfxWindow(cert.value_or(QString("")), QString(""),
                    [this, cn, record](int saved) { renewalSaved(cn, record, saved); });
  // Only reached with code 0, which means the request succeeded. Saving and activating are still
  // to come in renewalSaved.
  return code;
}

void AppDelegate::renewalSaved(const QString &cn, const std::optional<CertInfo> &record,
                               int returnCode) {
  if (returnCode == kSheetCancelled) {
    hideMask();
    doAlert(QStringLiteral("使用者按下取消鍵，無法儲存憑證，憑證更新未完成"));
    return;
  }
  if (returnCode != kSheetConfirmed) return;
  showMask(QStringLiteral("正在回報憑證儲存狀態"));
  std::optional<QString> errMsg;
  // The activation comes after the save here as well, so cancelling the dialog above leaves the
  // renewed certificate unactivated.
  const int32_t activated = getVAROlib().activeCert(certIdOf(record), std::nullopt, &errMsg);
  if (activated != 0) {
    doAlert(UnfinishedIssuance::activationFailed(UnfinishedIssuance::Flow::Renew, savedFilePath(),
                                                 activated));
    hideMask();
  } else {
    showMask(QStringLiteral("憑證更新已完成"));
    hideMask();
    doAlert(QStringLiteral("憑證更新完成!!"));
    doDepCert(cn);
  }
  // As after an application, both outcomes refresh the buttons and the client view.
  setBtnStatus();
  doQryClntCertInfo(cn, true);
}

// ============================================================================ views, password

int32_t AppDelegate::doQrySvrCertInfo(const QString &cn) {
  std::optional<CertInfo> info;
  std::optional<QString> errMsg;
  const int32_t code = getVAROlib().qrySvrCertInfo(cn, &info, &errMsg);
  // The table is redrawn only when the query succeeded and brought a record; otherwise it keeps
  // its rows and the caller gets just the code, without an alert.
  if (code == 0 && info) renderSvrCertInfo(*info);
  return code;
}

int32_t AppDelegate::doQryClntCertInfo(const QString &cn, bool tryToLoad) {
  // With tryToLoad the held path and password are tried first without asking. If that fails or
  // brings no record, control drops through to the load dialog, so the user can still pick a file.
  if (tryToLoad) {
    std::optional<CertInfo> info;
    std::optional<QString> errMsg;
    VAROLib &lib = getVAROlib();
    if (lib.qryClntCertInfo(cn, lib.getCurrentPfxFilePath().value_or(QString("")),
                            lib.getCurrentPfxFilePwd().value_or(QString("")), &info,
                            &errMsg) == 0 &&
        info) {
      renderClntCertInfo(*info);
      return 0;
    }
  }
  showLoadPfxWindow(QString(""), QString(""), QString(""), QString(""), [this](int code) {
    if (code == kSheetCancelled)
      doAlert(QStringLiteral("使用者按下取消鍵，無法查詢用戶端憑證資訊"));
    // getLoadPfxWindowData stores this record when the dialog accepts a file, so the view is drawn
    // from what the dialog has already read.
    if (code == kSheetConfirmed && loadPfxFileWindowCertInfo_)
      renderClntCertInfo(*loadPfxFileWindowCertInfo_);
  });
  return -1;
}

// The dialog does the change and reports it through getChgPfxPwdWindowData; the handler only tells
// the user how it ended. The common name plays no part, since the change concerns a file.
int32_t AppDelegate::doChangePfxPwd(const QString &) {
  showChgPfxPwdWindow([this](int code) {
    if (code == kSheetCancelled) doAlert(QStringLiteral("使用者按下取消鍵"));
    if (code == kSheetConfirmed) doAlert(QStringLiteral("密碼變更完成"));
  });
  return -1;
}
