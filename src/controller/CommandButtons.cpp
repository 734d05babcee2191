/*
 * Turns the gateway's function status into the state of the command buttons and, after sign-in,
 * into an offer to start a flow. The status is fetched, kept as the current one and handed to the
 * window, which enables its commands from it. The flows themselves are callbacks supplied by the
 * owner, so nothing here knows how an application or renewal runs.
 */
#include "controller/CommandButtons.h"

#include <QPushButton>
#include <optional>

#include "common/CoreServices.h"
#include "controller/AlertPresenter.h"
#include "controller/MainWindow.h"
#include "gateway/VAROLib.h"
#include "ui/ValidityNotice.h"
#include "ui_AppDelegate.h"

namespace {
const QString kNoFnStatus = QStringLiteral("無法取得憑證導引資訊");
const QString kOfferApply = QStringLiteral(
    "您無「有效憑證」（含新開戶、憑證遺失、忘記憑證密碼及憑證逾期等狀況），請按「確定」開始憑證申請"
    "。");
const QString kOfferContinueApply = QStringLiteral("您的憑證申請操作未完成，繼續進行憑證申請??");
const QString kOfferRenew = QStringLiteral("您的憑證即將到期, 直接進行憑證更新??");
const QString kOfferContinueRenew = QStringLiteral("您的憑證更新操作尚未完成, 繼續進行憑證更新??");

// One state character of the function status; a missing one reads as "0" (nothing to do).
QChar stateAt(const QString &fnStatus, qsizetype index) {
  return index < fnStatus.size() ? fnStatus.at(index) : QChar(u'0');
}
}  // namespace

int32_t CommandButtons::fetch(FnStatus *status) {
  std::optional<QString> fnStatus;
  std::optional<QString> errMsg;
  const int32_t code = lib_.getFnStatus(lib_.getCn().value_or(QString()), &fnStatus,
                                        &status->certCount, &status->effectCertCount, &errMsg);
  // A missing status becomes an empty text, for which stateAt gives "0" at each position, so no
  // flow is offered.
  status->fnStatus = fnStatus.value_or(QString());
  return code;
}

void CommandButtons::setBtnStatus() {
  FnStatus status;
  // A failed fetch is dropped without an alert, unlike in showSignedInStatus.
  if (fetch(&status) == 0) setBtnStatus(status.fnStatus, status.certCount, status.effectCertCount);
}

void CommandButtons::setBtnStatus(const QString &fnStatus, int32_t certCount,
                                  int32_t effectCertCount) {
  currentFnStatus_ = fnStatus;
  window_.enableCommands(fnStatus, certCount, effectCertCount);
  window_.validityNotice().showRecorded(lib_.services().log(),
                                        lib_.getCurrentPfxFilePath().value_or(QString()),
                                        lib_.getCn().value_or(QString()));
  // Without a certificate on record the gateway is not queried, and the server table is left
  // alone.
  if (certCount > 0) starts_.queryServerCert();
  window_.enableApplyAndRenew();
}

int32_t CommandButtons::showSignedInStatus() {
  FnStatus status;
  const int32_t code = fetch(&status);
  if (code != 0) {
    alerts_.doAlert(kNoFnStatus);
    return code;
  }
  // The buttons are set before the offer, since accepting it starts a flow straight away.
  setBtnStatus(status.fnStatus, status.certCount, status.effectCertCount);
  invokeAutoPrcs(status.fnStatus);
  return 0;
}

void CommandButtons::invokeAutoPrcs(const QString &fnStatus) {
  // Position 0 is the application, position 1 the renewal; "1" offers a start and "2" a
  // continuation. For "02" the application is skipped and the user is asked whether to continue
  // the renewal.
  const QChar apply = stateAt(fnStatus, 0);
  if (apply == u'1' || apply == u'2') {
    if (alerts_.doConfirm(apply == u'1' ? kOfferApply : kOfferContinueApply)) starts_.apply();
    // A due application ends the matter even when declined: for "11" the renewal is not offered as
    // well.
    return;
  }
  const QChar renew = stateAt(fnStatus, 1);
  if (renew == u'1' || renew == u'2') {
    if (alerts_.doConfirm(renew == u'1' ? kOfferRenew : kOfferContinueRenew)) starts_.renew();
  }
}

void CommandButtons::applyOrRenew() {
  // The buttons' enabled state decides here, not the stored status. With both disabled nothing
  // starts.
  if (window_.ui().btnApplyCert->isEnabled()) {
    starts_.apply();
  } else if (window_.ui().btnRenewCert->isEnabled()) {
    starts_.renew();
  }
}
