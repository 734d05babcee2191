// AppDelegate: the certificate application and renewal flows, carried out by the flows core
// with this window as their host; the two certificate views and the password change.
#include "controller/AppDelegate.h"
#include "controller/DesktopFlowHost.h"
#include "flows/CertificateFlows.h"

CertificateFlows &AppDelegate::flows() {
  if (!flows_) {
    flowHost_ = std::make_unique<DesktopFlowHost>(*this);
    flows_ = std::make_unique<CertificateFlows>(getVAROlib(), *flowHost_);
  }
  return *flows_;
}

// ============================================================================ application

int32_t AppDelegate::doApplyCert(const QString &cn) {
  flows().apply(cn);
  return -1;
}

int32_t AppDelegate::PAXCustomUserCheck(const QString &cn) {
  flows().applyAfterAgreement(cn);
  return -1;
}

int32_t AppDelegate::doApplyCertSaveToPfx(const QString &b64Cert,
                                          const std::optional<QString> &b64PrivateKey,
                                          std::optional<QString> *pfxFilePath,
                                          std::optional<QString> *pfxFilePwd,
                                          std::optional<QString> *errMsg) {
  if (pfxFilePath && *pfxFilePath && !(*pfxFilePath)->isEmpty() && pfxFilePwd && *pfxFilePwd) {
    const int32_t code =
        getVAROlib().exportCert(b64Cert, b64PrivateKey, **pfxFilePath, **pfxFilePwd, errMsg);
    hideMask();
    return code;
  }
  showSavePfxWindow(b64Cert, b64PrivateKey, [this](int code) {
    flows();
    flowHost_->saveSheetEnded(code);
  });
  return -1;
}

// ============================================================================ renewal

int32_t AppDelegate::doRenewCert(const QString &cn) {
  flows().renew(cn, currentFnStatus_);
  return -1;
}

int32_t AppDelegate::doRenewCertWithSign(const QString &cn) {
  flows().renewWithSign(cn);
  return 0;
}

int32_t AppDelegate::doRenewCert(const QString &cn, const QString &pfxFilePath,
                                 const QString &pfxFilePwd) {
  return flows().renewWith(cn, pfxFilePath, pfxFilePwd);
}

// ============================================================================ views, password

int32_t AppDelegate::doQrySvrCertInfo(const QString &cn) {
  std::optional<CertInfo> info;
  std::optional<QString> errMsg;
  const int32_t code = getVAROlib().qrySvrCertInfo(cn, &info, &errMsg);
  if (code == 0 && info) renderSvrCertInfo(*info);
  return code;
}

int32_t AppDelegate::doQryClntCertInfo(const QString &cn, bool tryToLoad) {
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
    if (code == kSheetConfirmed && loadPfxFileWindowCertInfo_)
      renderClntCertInfo(*loadPfxFileWindowCertInfo_);
  });
  return -1;
}

int32_t AppDelegate::doChangePfxPwd(const QString &) {
  showChgPfxPwdWindow([this](int code) {
    if (code == kSheetCancelled) doAlert(QStringLiteral("使用者按下取消鍵"));
    if (code == kSheetConfirmed) doAlert(QStringLiteral("密碼變更完成"));
  });
  return -1;
}
