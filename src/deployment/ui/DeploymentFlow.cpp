/*
 * Leads the user through installing a certificate in browsers, removing it, and replacing a
 * renewed one. Installation runs in steps joined by callbacks: doDepCert asks for the certificate
 * file, doDepCertChooseBrowser picks the browsers by mode or by dialog, and deployToChosen does
 * the work. The file's path and password travel between the steps in VAROLib, the dialog's choice
 * in depCertSelectedBrowsersInfo_. Removal asks for confirmation first. Results are shown as
 * alerts through the host.
 */
#include "deployment/ui/DeploymentFlow.h"

#include "common/CoreServices.h"
#include "common/ResultCodes.h"
#include "common/SystemLog.h"
#include "deployment/core/BrowserDeployment.h"
#include "deployment/core/BrowserSelection.h"
#include "deployment/ui/NssPasswordDialog.h"
#include "deployment/ui/RemovalMessages.h"
#include "gateway/VAROLib.h"
#include "platform/ApplicationRegistry.h"
#include "platform/BrowserDiscovery.h"
#include "platform/nss/NssCertificateStores.h"
#include "platform/nss/NssResultText.h"

namespace {
const QString kStartingN = QStringLiteral("接下來將為您進行瀏覽器憑證安裝");
const QString kInstallFailed = QStringLiteral("瀏覽器憑證安裝失敗");
const QString kLoadCancelled = QStringLiteral("使用者按下取消鍵，無法進行瀏覽器憑證安裝");
const QString kChoiceCancelled = QStringLiteral("使用者按下取消鍵");
const QString kNoBrowser = QStringLiteral("找不到支援的瀏覽器，沒有可移除的憑證");
const QString kNotDescribed = QStringLiteral("無法取得伺服器端憑證資訊，未移除瀏覽器中的憑證");
const QString kRemovalCancelled = QStringLiteral("使用者按下取消鍵，未移除瀏覽器中的憑證");
}  // namespace

DeploymentFlow::~DeploymentFlow() {
  // The dialog holds this object as its delegate and must not outlive it; deleting null does
  // nothing.
  delete depCertController_.data();
}

int32_t DeploymentFlow::doDepCert(const QString &cn) {
  // With no earlier certificate the window is given empty values.
  const CertInfo last = host_.getVAROlib().getLastActiveCertInfo(cn).value_or(CertInfo());
  host_.showLoadPfxWindow(last.value(QStringLiteral("cn")), last.value(QStringLiteral("issuer")),
                          last.value(QStringLiteral("hexSerial")), QString(""),
                          [this](int code, const DeploymentHost::LoadedFile &loaded) {
                            if (code == kSheetConfirmed) {
                              VAROLib &lib = host_.getVAROlib();
                              // Kept in VAROLib because deployToChosen reads them from there.
                              lib.setCurrentPfxFilePath(loaded.path);
                              lib.setCurrentPfxFilePwd(loaded.password);
                              doDepCertChooseBrowser();
                            } else if (code == kSheetCancelled) {
                              host_.doAlert(kLoadCancelled);
                            }
                          });
  // Returned whatever the user does in the window, so it says nothing of the outcome.
  return 0;
}

int32_t DeploymentFlow::doDepCertChooseBrowser() {
  VAROLib &lib = host_.getVAROlib();
  const auto mode = lib.getSysCfg(QStringLiteral("depCert.mode"));
  lib.services().log().write(logLine("depCert.mode=%@", mode.value_or(QString(""))));
  // Mode "N" takes the configured browsers without a dialog. With a mode other than "N", "M" or
  // "S", a missing one included, the dialog opens but ignores clicks on the images, so OK confirms
  // the preselected browsers.
  if (mode == QStringLiteral("N")) {
    host_.doAlert(kStartingN);
    deployToChosen(BrowserSelection::selectedOnly(lib.getDefaultSelectedBrowserInfo()));
    return 0;
  }
  showDepCertWindow([this](int code) {
    if (code == kSheetCancelled) {
      host_.doAlert(kChoiceCancelled);
    } else if (code == kSheetConfirmed) {
      // Filled by getDepCertWindowData, which the dialog calls before it closes as confirmed.
      deployToChosen(depCertSelectedBrowsersInfo_);
    }
  });
  return 0;
}

void DeploymentFlow::deployToChosen(const BrowserInfoList &browsers) {
  VAROLib &lib = host_.getVAROlib();
  const ApplicationRegistry registry;
  BrowserDeployment deployment(lib, registry);
  NssPasswordDialog prompt(host_.mainWindow());
  NssCertificateStores stores(lib.services(), prompt);
  // deployment keeps only a pointer, so stores has to live as long as deployment is used.
  deployment.setCertificateStores(&stores);
  const int32_t code =
      deployment.deployCert(lib.getCurrentPfxFilePath().value_or(QString("")),
                            lib.getCurrentPfxFilePwd().value_or(QString("")), browsers);
  if (code != 0) host_.doAlert(kInstallFailed);
  // The browsers' own databases: which have the certificate now, which not and why.
  const QString stored = NssResultText::installSummary(deployment.lastStoreReport());
  // Shown apart from the alert above, since the databases may have taken the certificate although
  // the page failed.
  if (!stored.isEmpty()) host_.doAlert(stored);
  if (code == 0) host_.browsersChanged(true);
}

int32_t DeploymentFlow::doRmvDepCert(const QString &cn) {
  const ApplicationRegistry registry;
  const BrowserInfoList browsers =
      BrowserDiscovery::getBrowserInfo(registry).value_or(BrowserInfoList());
  if (browsers.isEmpty()) {
    host_.doAlert(kNoBrowser);
    return rc::kNoAnswer;
  }
  // The user sees which certificate leaves which browsers before anything is removed.
  std::optional<CertInfo> described;
  std::optional<QString> errMsg;
  const int32_t queried = host_.getVAROlib().qrySvrCertInfo(cn, &described, &errMsg);
  if (queried != rc::kOk || !described) {
    host_.doAlert(kNotDescribed);
    return queried;
  }
  if (!host_.doConfirm(RemovalMessages::question(*described, browsers), QStringLiteral("移除"))) {
    host_.doAlert(kRemovalCancelled);
    return -1;
  }
  // From here on browsers serves only the messages; removeDeploiedCert discovers the browsers and
  // asks the gateway again itself.
  return removeFrom(browsers, cn, registry);
}

int32_t DeploymentFlow::removeFrom(const BrowserInfoList &browsers, const QString &cn,
                                   const ApplicationRegistry &registry) {
  VAROLib &lib = host_.getVAROlib();
  BrowserDeployment deployment(lib, registry);
  NssPasswordDialog prompt(host_.mainWindow());
  NssCertificateStores stores(lib.services(), prompt);
  deployment.setCertificateStores(&stores);
  const int32_t code = deployment.removeDeploiedCert(cn);
  host_.doAlert(RemovalMessages::result(deployment.lastStoreReport(), code, browsers));
  // Sent whatever the code, because the databases may have changed even when the page failed.
  host_.browsersChanged(false);
  return code;
}

void DeploymentFlow::replaceRenewed(const QString &pfxFilePath, const QString &pfxFilePwd) {
  NssPasswordDialog prompt(host_.mainWindow());
  NssCertificateStores stores(host_.getVAROlib().services(), prompt);
  // Works on the databases alone; no page is made. An empty summary means no alert.
  const QString replaced =
      NssResultText::renewalSummary(stores.replaceEarlier(pfxFilePath, pfxFilePwd));
  if (!replaced.isEmpty()) host_.doAlert(replaced);
}

void DeploymentFlow::showDepCertWindow(DeploymentHost::SheetHandler handler) {
  // deleteLater puts the deletion off to the event loop, as the old dialog may still be inside one
  // of its own handlers.
  if (depCertController_) depCertController_->deleteLater();
  auto *dialog =
      new DepCertWindowController(host_.getVAROlib().services().log(), host_.mainWindow());
  depCertController_ = dialog;
  dialog->setDelegate(this);
  VAROLib &lib = host_.getVAROlib();
  // The mode and the records are set before beginSheet, because the dialog prepares its buttons
  // once, when first shown.
  dialog->setSelectMode(lib.getSysCfg(QStringLiteral("depCert.mode")).value_or(QString("")));
  dialog->setBrowsersInfo(lib.getDefaultSelectedBrowserInfo());
  host_.beginSheet(dialog, std::move(handler));
}

void DeploymentFlow::getDepCertWindowData(const BrowserInfoList &browsersInfo) {
  depCertSelectedBrowsersInfo_ = browsersInfo;
}
